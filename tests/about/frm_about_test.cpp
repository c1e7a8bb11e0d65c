// frmAbout under the offscreen platform: its layout, load handler, keys, buttons and lifetime.
#include "frm_about_qt.h"

#include "fake_file_probe.h"
#include "fake_launcher.h"
#include "fake_message_box.h"
#include "fake_platform_text.h"
#include "fake_registry.h"
#include "form_layout.h"
#include "hostlens_settings.h"
#include "window_thread_qt.h"

#include <QAccessible>
#include <QApplication>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

const std::string MailCommand =
    std::string("Start mailto:") + hostlens::AuthorEmail + "?Subject=Hostlens1";

// The dialog's controls as designed, in twips.
struct DesignRow {
    const char *name;
    int index;
    // For a line the height is 0 and its thickness comes from penPx instead.
    int leftTw, topTw, widthTw, heightTw; // a line: from (left, top), widthTw long
    int penPx;
};
// Index -1 marks a control that is not one of a numbered group. Both lines are written as right
// end minus left, so they end at 5654 twips, pixel 377, which lies beyond the 361 pixels of the
// dialog's width.
const DesignRow Design[] = {
    {"lblTitle", -1, 90, 240, 3885, 480, 0},         {"lblVersion", -1, 90, 780, 3885, 225, 0},
    {"lblDescription", -1, 90, 1125, 3885, 1170, 0}, {"Line1", 1, 90, 2445, 5654 - 90, 0, 1},
    {"Line1", 0, 105, 2460, 5654 - 105, 0, 2},       {"cmdOK", -1, 120, 2520, 1260, 345, 0},
    {"cmdMail", -1, 1800, 2520, 1455, 375, 0},       {"cmdSysInfo", -1, 3600, 2520, 1485, 345, 0},
};

// Fifteen twips make one pixel, rounded to the nearest: 2445 gives 163, and 5654 (376.93) gives
// 377.
int px(int twips)
{
    return qRound(twips / 15.0);
}

// Builds the dialog over fakes, with a real window thread. The dialog deletes itself when closed,
// so m_dlg is a QPointer that turns null by itself, and a test that has closed the dialog asks
// unloaded() before it ends. TearDown runs before the members are destroyed, so a dialog still
// there goes while its services exist.
class AboutDialog : public ::testing::Test
{
protected:
    // The application font outlives a test, and some tests change it, so each one starts from the
    // same font.
    void SetUp() override { QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9)); }
    void TearDown() override { delete m_dlg.data(); }

    // Creates the dialog without showing it. The pointer does not own the old dialog, so a test
    // that loads twice has to delete the first one before.
    frmAbout *load()
    {
        m_dlg = new frmAbout(m_services);
        return m_dlg;
    }
    // Waits until the window is active, since keyboard focus, which the key tests rely on, goes to
    // the active window.
    frmAbout *open()
    {
        load()->show();
        m_dlg->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_dlg));
        return m_dlg;
    }
    // Gives null when no widget of that name and type exists.
    template <class T> T *child(const char *name) const
    {
        return m_dlg->findChild<T *>(QString::fromLatin1(name));
    }
    // Both lines carry the object name Line1 and differ in their "index" property. A missing
    // property reads as 0, so a line without one would pass for index 0.
    QWidget *line(int index) const
    {
        for (QWidget *w : m_dlg->findChildren<QWidget *>(QStringLiteral("Line1"))) {
            if (w->property("index").toInt() == index)
                return w;
        }
        return nullptr;
    }
    QWidget *control(const DesignRow &r) const
    {
        return r.index >= 0 ? line(r.index) : child<QWidget>(r.name);
    }
    // Closing deletes the dialog through a posted event, not at once. The deferred deletions are
    // sent by hand on each try, and success is the pointer turning null within five seconds.
    bool unloaded()
    {
        return QTest::qWaitFor(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return m_dlg.isNull();
            },
            5000);
    }
    // The key may close the dialog and delete the target with it, so nothing touches the target
    // after the key is sent.
    void press(QWidget *target, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(target, key, mods);
        settle();
    }
    void click(const char *name)
    {
        child<QPushButton>(name)->click();
        settle();
    }
    // Until what a button asked of the machine has been shown.
    void settle()
    {
        // The null test comes first because the button may have unloaded the dialog, and then
        // there is no form to ask. Running out of time adds a failure but lets the test go on.
        if (!QTest::qWaitFor([&] { return m_dlg.isNull() || !m_dlg->form().Waiting(); }, 10000))
            ADD_FAILURE() << "what the button asked of the machine never came";
    }

    FakeRegistry m_reg;
    FakeFileProbe m_probe;
    FakeLauncher m_launcher;
    FakeMessageBox m_box;
    FakePlatformText m_text;
    QtWindowThread m_thread;
    // Members are initialised in the order they are declared, so this has to stay below the
    // services it is built from.
    AboutServices m_services{m_reg, m_probe, m_launcher, m_box, m_text, m_thread};
    QPointer<frmAbout> m_dlg;
};

TEST_F(AboutDialog, LayoutIsTheDesignAtFifteenTwipsToThePixel)
{
    // A font small enough for every text to fit the designed sizes.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 6));
    load();
    EXPECT_EQ(m_dlg->size(), QSize(361, 198));
    EXPECT_EQ(m_dlg->minimumSize(), m_dlg->maximumSize());
    EXPECT_EQ(m_dlg->findChildren<QWidget *>(QStringLiteral("Line1")).size(), 2);
    for (const DesignRow &r : Design) {
        QWidget *w = control(r);
        ASSERT_NE(w, nullptr) << r.name << r.index;
        // A line runs between its two rounded ends: index 0 goes from 105 twips (7) to 5654 (377),
        // so it is 370 pixels wide, 2 high, at y 164. Other controls have their four numbers
        // rounded one by one: cmdSysInfo sits at 240, 168 and measures 99 by 23.
        const QRect expected =
            r.penPx
                ? QRect(px(r.leftTw), px(r.topTw), px(r.leftTw + r.widthTw) - px(r.leftTw), r.penPx)
                : QRect(px(r.leftTw), px(r.topTw), px(r.widthTw), px(r.heightTw));
        EXPECT_EQ(w->geometry(), expected) << r.name << r.index;
    }
    QStringList designed;
    for (const DesignRow &r : Design)
        designed << QLatin1String(r.name);
    // The other way round: a direct child that the design does not list fails the test, apart from
    // helpers that Qt names with the prefix "qt_".
    for (QWidget *w : m_dlg->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!w->objectName().startsWith(QLatin1String("qt_"))) {
            EXPECT_TRUE(designed.contains(w->objectName())) << w->objectName().toStdString();
        }
    }

    // The etched separator: a dark grey pixel row over two white ones, cut off at the right edge.
    const QImage image = m_dlg->grab().toImage();
    // The comparisons mask the pixels with 0xffffff to leave the alpha byte out.
    const QRgb grey = qRgb(128, 128, 128);
    const QRgb white = qRgb(255, 255, 255);
    // Column 6 is where the grey line starts (90 twips) and 360 is the last column of the dialog.
    for (int x : {6, 100, 360})
        EXPECT_EQ(image.pixel(x, 163) & 0xffffff, grey & 0xffffff) << x;
    for (int x : {7, 100, 360}) {
        EXPECT_EQ(image.pixel(x, 164) & 0xffffff, white & 0xffffff) << x;
        EXPECT_EQ(image.pixel(x, 165) & 0xffffff, white & 0xffffff) << x;
    }
    // Just outside the lines: left of the grey one, left of the white one, which starts a pixel
    // later, and the row below the white one's two (164 and 165).
    EXPECT_NE(image.pixel(5, 163) & 0xffffff, grey & 0xffffff);
    EXPECT_NE(image.pixel(6, 164) & 0xffffff, white & 0xffffff);
    EXPECT_NE(image.pixel(100, 166) & 0xffffff, white & 0xffffff);
}

TEST_F(AboutDialog, TextsFitAtTypicalFontsAndTheLayoutKeepsItsShape)
{
    for (const QFont &font :
         {QFont(QStringLiteral("DejaVu Sans"), 9), QFont(QStringLiteral("Nimbus Sans"), 9),
          QFont(QStringLiteral("DejaVu Sans"), 12)}) {
        QApplication::setFont(font);
        // load() would otherwise lose track of the previous dialog, which was built with the
        // previous font.
        delete m_dlg.data();
        load();
        const QString what = font.family() + ' ' + QString::number(font.pointSize());
        const QRect client = m_dlg->rect();
        EXPECT_EQ(m_dlg->minimumSize(), m_dlg->maximumSize()) << qPrintable(what);
        for (const char *name : {"lblTitle", "lblVersion", "cmdOK", "cmdMail", "cmdSysInfo"}) {
            QWidget *w = child<QWidget>(name);
            EXPECT_GE(w->width(), w->sizeHint().width()) << name << ' ' << qPrintable(what);
            EXPECT_GE(w->height(), w->sizeHint().height()) << name << ' ' << qPrintable(what);
            EXPECT_TRUE(client.contains(w->geometry())) << name << ' ' << qPrintable(what);
        }
        auto *description = child<QLabel>("lblDescription");
        // How high a wrapping text has to be depends on its width, so the need is asked for at the
        // width the label really has.
        EXPECT_GE(description->height(), description->heightForWidth(description->width()))
            << qPrintable(what);
        // Lines run to the right edge; buttons sit below them, side by side, in design order.
        for (int i : {0, 1})
            EXPECT_GE(line(i)->geometry().right(), client.right()) << qPrintable(what);
        EXPECT_LT(line(1)->y(), line(0)->y());
        EXPECT_LE(line(0)->geometry().bottom(), child<QWidget>("cmdOK")->y());
        // QRect::right() is the last column inside the rectangle, so "less than" lets neighbouring
        // buttons touch but not overlap.
        EXPECT_LT(child<QWidget>("cmdOK")->geometry().right(), child<QWidget>("cmdMail")->x());
        EXPECT_LT(child<QWidget>("cmdMail")->geometry().right(), child<QWidget>("cmdSysInfo")->x());
        EXPECT_LE(child<QWidget>("lblVersion")->geometry().bottom(), description->geometry().top());
    }
}

TEST_F(AboutDialog, LoadHandlerSetsCaptionTitleAndVersion)
{
    load();
    EXPECT_EQ(m_dlg->windowTitle(), "About Hostlens");
    EXPECT_EQ(child<QLabel>("lblTitle")->text(), "Hostlens");
    EXPECT_EQ(child<QLabel>("lblVersion")->text(), "Version 1.0.0");
    const QString description = child<QLabel>("lblDescription")->text();
    EXPECT_TRUE(description.contains("facts about the machine")) << qPrintable(description);
    // Line breaks are left to the label, so the text can adapt to its width in another font.
    EXPECT_FALSE(description.contains('\n'));
    EXPECT_EQ(child<QPushButton>("cmdOK")->text(), "OK");
    EXPECT_EQ(child<QPushButton>("cmdMail")->text(), "Email Tavrin");
    // The ampersand makes Alt+M the button's access key, which AltMStartsSystemInformation
    // presses.
    EXPECT_EQ(child<QPushButton>("cmdSysInfo")->text(), "&More System Info...");
    for (const char *name : {"lblTitle", "lblDescription"})
        EXPECT_EQ(child<QLabel>(name)->palette().color(QPalette::WindowText), QColor(Qt::black))
            << name;
    // Unlike the two black labels, this one follows the application's palette.
    EXPECT_EQ(child<QLabel>("lblVersion")->palette().color(QPalette::WindowText),
              QApplication::palette().color(QPalette::WindowText));
    // What a screen reader says as the box opens: its name, then the title and version.
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(m_dlg.data());
    EXPECT_EQ(box->text(QAccessible::Name), "About Hostlens");
    EXPECT_EQ(box->text(QAccessible::Description), "Hostlens, Version 1.0.0. " + description);
}

// The contrast of a label as drawn: its background (the commonest colour) against its text
// (the drawn colour that stands out most from it), and the darkest colour drawn.
struct Drawn {
    double contrast = 0;
    QColor darkest;
};
// Counts the pixels of each colour in a picture of the label, takes the commonest as background,
// then keeps the highest contrast any other colour reaches. Smoothed glyph edges are blends of
// text and background with less contrast, so the maximum comes from the strokes' full colour. A
// label that draws nothing measures 1.
Drawn Measure(QWidget *label)
{
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    // Pixels of an RGB32 image come with alpha 255, so the key 0 is not in the table and counts as
    // zero; the first colour seen replaces it. value() does not insert missing keys, as operator[]
    // would while the loop walks the table.
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    auto rgb = [](QRgb c) {
        return layout::Rgb{uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))};
    };
    Drawn drawn;
    drawn.darkest = QColor(background);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        drawn.contrast =
            std::max(drawn.contrast, layout::ContrastRatio(rgb(it.key()), rgb(background)));
        if (qGray(it.key()) < qGray(drawn.darkest.rgb()))
            drawn.darkest = QColor(it.key());
    }
    return drawn;
}

TEST(ContrastRatio, IsTheGuidelinesMeasure)
{
    // Each luminance gets 0.05 added before the division, so white on black is 1.05 / 0.05 = 21,
    // and a colour on itself is 1.
    EXPECT_DOUBLE_EQ(layout::ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0);
    EXPECT_DOUBLE_EQ(layout::ContrastRatio({90, 90, 90}, {90, 90, 90}), 1.0);
    EXPECT_NEAR(layout::ContrastRatio({119, 119, 119}, {255, 255, 255}), 4.48, 0.01);
    // Black on the dark palette's window colour used below: at 1.71 it falls far short of the 4.5
    // asked there, so black labels have to change colour under that palette.
    EXPECT_NEAR(layout::ContrastRatio({0, 0, 0}, {53, 53, 53}), 1.71, 0.01);
}

// Black on the light palette, as designed; readable under a dark one, whether the box opens in
// it or the theme changes while it is open; the black labels' text always on their own
// background, never on one the palette left to chance.
TEST_F(AboutDialog, TitleAndDescriptionReadUnderLightAndDarkPalettes)
{
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(60, 60, 60));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    struct Case {
        const char *what;
        // Both pointers refer to the two palettes above, and the checks below tell light from dark
        // by address.
        const QPalette *atLoad;
        const QPalette *shown; // the palette once the box is open
    };
    for (const Case &c : {Case{"light", &light, &light}, Case{"dark", &dark, &dark},
                          Case{"turned dark while open", &light, &dark},
                          Case{"turned light while open", &dark, &light}}) {
        SCOPED_TRACE(c.what);
        QApplication::setPalette(*c.atLoad);
        open();
        QApplication::setPalette(*c.shown);
        // Lets the open dialog handle the palette change before its labels are measured.
        QApplication::processEvents();
        for (const char *name : {"lblTitle", "lblDescription"}) {
            auto *label = child<QLabel>(name);
            const Drawn drawn = Measure(label);
            EXPECT_GE(drawn.contrast, 4.5) << name;
            EXPECT_TRUE(label->autoFillBackground()) << name;
            EXPECT_EQ(label->palette().color(QPalette::Window), c.shown->color(QPalette::Window))
                << name;
            if (c.shown == &light) {
                // A little above 0, as smoothing may keep thin strokes from reaching full black.
                EXPECT_LE(qGray(drawn.darkest.rgb()), 8) << name << " is not drawn in black";
                EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black)) << name;
            }
        }
        EXPECT_GE(Measure(child<QLabel>("lblVersion")).contrast, 4.5);
        if (c.atLoad == &dark && c.shown == &dark) // for a look by eye
            m_dlg->grab().save(QStringLiteral(HOSTLENS_ARTIFACTS "/about-dark-palette.png"));
        delete m_dlg.data();
    }
    // The palette belongs to the whole application. A check in the loop that ended the test early
    // would skip this line and leave later tests with another palette.
    QApplication::setPalette(light);
}

TEST_F(AboutDialog, IsAFixedOwnerlessToolWindowWithTheMainWindowsIcon)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    const QIcon icon(pixmap);
    m_dlg = new frmAbout(m_services, icon);
    // Equal cache keys mean the very same icon data, so no pixels need comparing.
    EXPECT_EQ(m_dlg->windowIcon().cacheKey(), icon.cacheKey());
    EXPECT_EQ(m_dlg->parentWidget(), nullptr);
    EXPECT_EQ(m_dlg->windowType(), Qt::Tool);
    EXPECT_FALSE(m_dlg->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(m_dlg->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(m_dlg->windowFlags() & Qt::WindowCloseButtonHint);
    // Qt sets this by default for ordinary windows but not for tool windows; without it the open
    // dialog would not keep the program running.
    EXPECT_TRUE(m_dlg->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_TRUE(m_dlg->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_FALSE(m_dlg->isModal());
    delete m_dlg.data();

    QPixmap other(16, 16);
    other.fill(Qt::blue);
    const QIcon appIcon(other);
    QApplication::setWindowIcon(appIcon);
    // Created without an icon of its own, the dialog takes the application's, which has to be set
    // beforehand and is cleared again for later tests.
    load();
    EXPECT_EQ(m_dlg->windowIcon().cacheKey(), appIcon.cacheKey());
    QApplication::setWindowIcon(QIcon());
}

TEST_F(AboutDialog, OkHasTheFocusAndIsTheDefaultButtonFirstInTheTabOrder)
{
    open();
    auto *ok = child<QPushButton>("cmdOK");
    EXPECT_EQ(QApplication::focusWidget(), ok);
    EXPECT_TRUE(ok->isDefault());
    for (const char *name : {"cmdOK", "cmdMail", "cmdSysInfo"})
        EXPECT_TRUE(child<QPushButton>(name)->autoDefault()) << name;

    // From OK, Tab goes to cmdSysInfo before cmdMail and then back to OK, which is not the order
    // from left to right.
    for (const char *next : {"cmdSysInfo", "cmdMail", "cmdOK"}) {
        press(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), next);
    }
}

TEST_F(AboutDialog, EscapeUnloads)
{
    open();
    press(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(unloaded());
    // Escape leaves without setting off any button's command.
    EXPECT_TRUE(m_launcher.calls.empty());
}

TEST_F(AboutDialog, EnterOnOkUnloads)
{
    open();
    press(child<QPushButton>("cmdOK"), Qt::Key_Return);
    EXPECT_TRUE(unloaded());
}

TEST_F(AboutDialog, CloseCommandUnloads)
{
    open();
    m_dlg->close();
    EXPECT_TRUE(unloaded());
}

TEST_F(AboutDialog, EnterOnAnotherButtonPressesThatButton)
{
    open();
    auto *mail = child<QPushButton>("cmdMail");
    mail->setFocus();
    // Enter goes to the focused button, although OK is the default one. Had OK been pressed, the
    // dialog would have closed and no mail command been recorded.
    press(mail, Qt::Key_Return);
    EXPECT_EQ(m_launcher.calls,
              (std::vector<FakeLauncher::Call>{{MailCommand, WindowStyle::MinimizedFocus}}));

    auto *sysInfo = child<QPushButton>("cmdSysInfo");
    sysInfo->setFocus();
    press(sysInfo, Qt::Key_Return);
    EXPECT_EQ(m_box.shown.size(), 1u); // no tool in the empty registry
    ASSERT_FALSE(m_dlg.isNull());
    EXPECT_TRUE(m_dlg->isVisible());
}

TEST_F(AboutDialog, AltMStartsSystemInformation)
{
    const std::string path =
        "C:\\Program Files\\Common Files\\Microsoft Shared\\MSInfo\\msinfo32.exe";
    m_reg.setText("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", path);
    open();
    press(QApplication::focusWidget(), Qt::Key_M, Qt::AltModifier);
    // An access key presses its button the way a click looks: down, then up a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_launcher.Launched() != 0; }, 5000));
    // press() has already settled once, but possibly before the button came up and its work began.
    // So the launch is awaited first, and this call then waits for the form to finish.
    settle();
    EXPECT_EQ(m_launcher.calls,
              (std::vector<FakeLauncher::Call>{{path, WindowStyle::NormalFocus}}));
    EXPECT_TRUE(m_box.shown.empty());
    // Each registry key opened during the lookup has been closed again.
    EXPECT_EQ(m_reg.openKeys(), 0u);
    ASSERT_FALSE(m_dlg.isNull());
    EXPECT_TRUE(m_dlg->isVisible());
}

TEST_F(AboutDialog, MoreSystemInfoWithoutTheToolShowsTheMessageAndStaysOpen)
{
    open();
    click("cmdSysInfo");
    EXPECT_EQ(m_box.shown,
              (std::vector<FakeMessageBox::Shown>{
                  {"System Information Is Unavailable At This Time", MsgBoxStyle::OkOnly}}));
    EXPECT_TRUE(m_launcher.calls.empty());
    ASSERT_FALSE(m_dlg.isNull());
    EXPECT_TRUE(m_dlg->isVisible());
}

TEST_F(AboutDialog, MailButtonLaunchesTheMailLinkEveryTimeAndStaysOpen)
{
    open();
    // click() waits for the first launch to finish, so the second press meets an idle form and has
    // to launch again.
    click("cmdMail");
    click("cmdMail");
    EXPECT_EQ(m_launcher.calls,
              (std::vector<FakeLauncher::Call>{{MailCommand, WindowStyle::MinimizedFocus},
                                               {MailCommand, WindowStyle::MinimizedFocus}}));
    EXPECT_TRUE(m_box.shown.empty());
    ASSERT_FALSE(m_dlg.isNull());
    EXPECT_TRUE(m_dlg->isVisible());
}

TEST_F(AboutDialog, MailLaunchThatFailsSaysWhatCouldNotBeOpened)
{
    m_launcher.failAll = true;
    open();
    click("cmdMail");
    ASSERT_EQ(m_box.shown.size(), 1u);
    // Checks that the address is named and leaves the rest of the wording free.
    EXPECT_NE(m_box.shown[0].text.find(hostlens::AuthorEmail), std::string::npos)
        << m_box.shown[0].text;
    EXPECT_NE(m_box.shown[0].text.find("mail"), std::string::npos);
    EXPECT_EQ(m_box.shown[0].style, MsgBoxStyle::Critical);
    ASSERT_FALSE(m_dlg.isNull());
    EXPECT_TRUE(m_dlg->isVisible());
}

// The program ends when no window of it is left: an open About dialog keeps it running after the
// main window has closed, and closing the dialog then ends it.
TEST_F(AboutDialog, KeepsTheProgramRunningUntilItIsClosedToo)
{
    // The test rests on this application setting; without it closing the last window would not end
    // exec().
    ASSERT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    auto *mainWindow = new QWidget;
    mainWindow->setAttribute(Qt::WA_DeleteOnClose);
    mainWindow->resize(400, 300);
    mainWindow->show();
    open();

    bool ranOnWithTheDialogOpen = false;
    bool timedOut = false;
    // The timers fire once exec() runs: the main window closes at once, and 200 ms later the
    // dialog's state is noted and it is closed too. Had the program ended with the main window,
    // the flag would still be false.
    QTimer::singleShot(0, qApp, [&] { mainWindow->close(); });
    QTimer::singleShot(200, qApp, [&] {
        ranOnWithTheDialogOpen = !m_dlg.isNull() && m_dlg->isVisible();
        if (m_dlg)
            m_dlg->close();
    });
    // Ends the loop with code 1 after ten seconds, so a program that does not stop fails the test
    // instead of hanging it. The normal end, by closing the last window, returns 0.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, qApp, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    watchdog.start(10000);
    const int rc = QCoreApplication::exec();
    watchdog.stop();
    EXPECT_TRUE(ranOnWithTheDialogOpen);
    EXPECT_FALSE(timedOut) << "closing the last window, the dialog, did not end the program";
    EXPECT_EQ(rc, 0);
}

} // namespace
