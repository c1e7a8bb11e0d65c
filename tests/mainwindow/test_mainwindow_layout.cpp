// The window as built: every control of the layout table where the table puts it, with its
// look, texts, menus and tab order.
#include "form_layout_qt.h"
#include "main_window_layout.h"
#include "value_field_qt.h"
#include "window_harness.h"

#include <QApplication>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

// The order of the casts matters: a ValueField is itself a QLabel, so it must be asked for first,
// or every value field would come back as "caption". The "other" at the end matches no kind in the
// design rows, so a control of an unforeseen class fails the comparison instead of passing
// unnoticed.
const char *KindName(QWidget *w)
{
    if (qobject_cast<ValueField *>(w))
        return "value";
    if (qobject_cast<QLabel *>(w))
        return "caption";
    if (qobject_cast<QLineEdit *>(w))
        return "textbox";
    if (qobject_cast<QComboBox *>(w))
        return "combo";
    if (qobject_cast<QPushButton *>(w))
        return "button";
    if (qobject_cast<QGroupBox *>(w))
        return "frame";
    return "other";
}

// The text a control carries before any data is loaded, taken from whichever property its class
// keeps it in; a group box has a title where the others have a text. Combo boxes match none of the
// casts and give an empty string, which is what their rows in Design hold.
QString DesignText(QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *b = qobject_cast<QPushButton *>(w))
        return b->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    return {};
}

// The window's design written out once more, apart from the table the window is built from, so
// that a wrong row there fails here: twips, relative to the parent.
struct Designed {
    // Matched against the widget's objectName and also handed to layout::FindControl, so one name
    // has to serve both the built window and the model.
    const char *name;
    // One of the strings KindName returns, compared by content.
    const char *kind;
    const char *text;
    // Twips, which Px turns into pixels before they are compared with a widget's geometry.
    int left, top, width, height;
    // The objectName of the direct parent widget. A control inside a frame names the frame here,
    // and its left and top count from that frame's corner.
    const char *parent;
    char align; // 'l', 'r', 'c'; '-' for controls that have none
};
// Rows are looked up by name, so their order carries no meaning, but their number does: the model
// test compares it with the number of controls in the layout table. A control added to the window
// needs a row here too, or both that count and the search for undesigned controls fail.
const Designed Design[] = {
    {"lblWinnam", "value", "", 1800, 120, 3615, 255, "client", 'l'},
    {"Label5", "caption", "Windows name:", 120, 120, 1455, 255, "client", 'l'},
    {"lblCompname", "value", "", 1800, 480, 2775, 255, "client", 'l'},
    {"Label16", "caption", "Computer name:", 120, 480, 1455, 255, "client", 'l'},
    {"lblWindir", "value", "", 1800, 840, 2775, 255, "client", 'l'},
    {"Label1", "caption", "Windows directory:", 120, 840, 1455, 255, "client", 'l'},
    {"lblSysdir", "value", "", 1800, 1200, 2775, 255, "client", 'l'},
    {"Label2", "caption", "System directory:", 120, 1200, 1455, 255, "client", 'l'},
    {"lblVerie", "value", "", 1800, 1560, 2775, 255, "client", 'l'},
    {"Label8", "caption", "Version IE:", 120, 1560, 1455, 255, "client", 'l'},
    {"lblTotmem", "value", "", 1800, 1920, 1005, 255, "client", 'r'},
    {"Label4", "caption", "Total memory:", 120, 1920, 1455, 255, "client", 'l'},
    {"lblFreemem", "value", "", 1800, 2280, 1005, 255, "client", 'r'},
    {"Label3", "caption", "Free memory:", 120, 2280, 1455, 255, "client", 'l'},
    {"lblUsedmem", "value", "", 4560, 2280, 1005, 255, "client", 'r'},
    {"Label9", "caption", "Used memory:", 2880, 2280, 1095, 255, "client", 'l'},
    {"lblTotvirmem", "value", "", 1800, 2640, 1005, 255, "client", 'r'},
    {"Label6", "caption", "Total Vitual memory:", 120, 2640, 1455, 255, "client", 'l'},
    {"lblFreevirmem", "value", "", 1800, 3000, 1005, 255, "client", 'r'},
    {"Label7", "caption", "Free Vitual memory:", 120, 3000, 1455, 255, "client", 'l'},
    {"lblUsedvirmem", "value", "", 4560, 3000, 1005, 255, "client", 'r'},
    {"Label10", "caption", "Used Vitual memory:", 2880, 3000, 1455, 255, "client", 'l'},
    {"lblDate", "value", "Date", 6600, 120, 1215, 255, "client", 'c'},
    {"lblTime", "value", "Time", 7920, 120, 1095, 255, "client", 'c'},
    {"Frame1", "frame", "Disk information", 0, 3600, 3375, 2415, "client", '-'},
    {"Label11", "caption", "Disk unit:", 120, 360, 975, 255, "Frame1", 'l'},
    {"txtDrvlt", "textbox", "C", 1080, 360, 375, 285, "Frame1", 'c'},
    {"Label12", "caption", "Press letter to change.", 1560, 360, 1695, 255, "Frame1", 'l'},
    {"Label13", "caption", "Type:", 120, 840, 495, 255, "Frame1", 'l'},
    {"lblDrive", "value", "", 1080, 840, 2000, 285, "Frame1", 'r'},
    {"Serlebel", "caption", "Serial no:", 120, 1200, 855, 255, "Frame1", 'l'},
    {"lblSN", "value", "", 1080, 1200, 2000, 285, "Frame1", 'r'},
    {"Label14", "caption", "Free space:", 120, 1560, 855, 255, "Frame1", 'l'},
    {"lblFree", "value", "", 1080, 1560, 2000, 285, "Frame1", 'r'},
    {"Label15", "caption", "Total space:", 120, 1920, 960, 255, "Frame1", 'l'},
    {"lblTot", "value", "", 1080, 1920, 2000, 285, "Frame1", 'r'},
    {"Frame2", "frame", "Display", 3480, 3600, 4935, 1815, "client", '-'},
    {"Label17", "caption", "Current resolution:", 120, 360, 1335, 255, "Frame2", 'l'},
    {"Combo1", "combo", "", 1560, 360, 3135, 315, "Frame2", '-'},
    {"cmdChange", "button", "Change", 1560, 840, 1215, 255, "Frame2", '-'},
    {"cmdUndo", "button", "Restore to start", 3360, 840, 1335, 255, "Frame2", '-'},
    {"Label18", "caption", "Start resolution:", 120, 1200, 1335, 255, "Frame2", 'l'},
    {"cmbStartres", "combo", "", 1560, 1200, 3135, 315, "Frame2", '-'},
    {"cmdWindowsUpdate", "button", "Windows Update", 0, 6480, 1695, 375, "client", '-'},
};

// 15 twips to the pixel, to the nearest pixel.
int Px(int twips)
{
    // Integer division cuts off, so adding 7 first rounds to the nearest: 3615 gives 3622 / 15 =
    // 241, and 5654 gives 5661 / 15 = 377, where plain division would give 376. With an odd
    // divisor there are no ties: a remainder of 7 still rounds down and one of 8 rounds up. This
    // holds for values from zero up, which is all the table has.
    return (twips + 7) / 15;
}

// Masks out the vertical flags, so that a label centred vertically still compares equal to a plain
// left, right or centre flag. Classes without a text alignment give an empty value; their rows
// hold '-' and are never compared.
Qt::Alignment Horizontal(QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->alignment() & Qt::AlignHorizontal_Mask;
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->alignment() & Qt::AlignHorizontal_Mask;
    return {};
}

// Checks in both directions: first each designed row must have its widget, then each named widget
// must have its row. The window is made but not loaded, because loading would replace design texts
// such as "Date" and "Time" with real values.
TEST(MainWindowLayout, EveryControlStandsWhereTheDesignSaysWithItsKindAndDesignText)
{
    WindowHarness h;
    frmHostlens &w = h.make();
    // Gathers the designed names during the first loop for the reverse check at the end.
    QStringList designed;
    for (const Designed &d : Design) {
        SCOPED_TRACE(d.name);
        designed << QLatin1String(d.name);
        auto *widget = w.findChild<QWidget *>(QLatin1String(d.name));
        // An ASSERT and not an EXPECT, since the lines after it use the pointer.
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(KindName(widget), d.kind);
        // Both sides are relative to the parent, so the children of a frame need no offset added.
        EXPECT_EQ(widget->geometry(), QRect(Px(d.left), Px(d.top), Px(d.width), Px(d.height)));
        EXPECT_EQ(widget->parentWidget()->objectName(), QLatin1String(d.parent));
        EXPECT_EQ(DesignText(widget), QString::fromUtf8(d.text));
        // Frames, combo boxes and buttons carry '-' and skip the alignment check.
        if (d.align != '-') {
            const Qt::Alignment expected = d.align == 'l'   ? Qt::AlignLeft
                                           : d.align == 'r' ? Qt::AlignRight
                                                            : Qt::AlignHCenter;
            EXPECT_EQ(Horizontal(widget), expected);
        }
    }
    // The numbers themselves at a few places, and no control that the design does not have.
    EXPECT_EQ(h.get("lblWinnam")->geometry(), QRect(120, 8, 241, 17));
    // Written as plain pixels so that a mistake in Px cannot hide itself. For lblTot: 1087 / 15 =
    // 72, 1927 / 15 = 128, 2007 / 15 = 133 and 292 / 15 = 19.
    EXPECT_EQ(h.get("lblTot")->geometry(), QRect(72, 128, 133, 19));
    EXPECT_EQ(h.get<QWidget>("Frame2")->geometry(), QRect(232, 240, 329, 121));
    // The search is recursive, so it also reaches the controls inside the two frames. Widgets that
    // Qt creates for its own use are left out, by their missing name or by their "qt_" prefix.
    for (QWidget *child : w.centralWidget()->findChildren<QWidget *>()) {
        if (!child->objectName().isEmpty() &&
            !child->objectName().startsWith(QLatin1String("qt_"))) {
            EXPECT_TRUE(designed.contains(child->objectName()))
                << child->objectName().toStdString();
        }
    }
}

// Looks at the layout table itself, without building a window, so a failure here and not in the
// test above points to the table, and the reverse to the code that builds from it.
TEST(MainWindowLayout, TheModelHasOneRowPerDesignedControlAndTheOnePixelRule)
{
    const layout::Form &design = layout::MainWindowDesign();
    EXPECT_STREQ(design.name, "frmHostlens");
    EXPECT_EQ(design.clientWidthTwips, 9060);
    EXPECT_EQ(design.clientHeightTwips, 6945);
    // Equal counts, together with each designed name being found below, leave no room for an extra
    // row in the model.
    ASSERT_EQ(design.controls.size(), std::size(Design));
    for (const Designed &d : Design) {
        SCOPED_TRACE(d.name);
        const layout::Control *c = layout::FindControl(design, d.name);
        ASSERT_NE(c, nullptr);
        // The model must keep the exact twips; pixels are derived from them only at the end, which
        // is what makes a single rounding possible.
        EXPECT_EQ(c->twips, (layout::Rect{d.left, d.top, d.width, d.height}));
        EXPECT_EQ(layout::PixelRect(c->twips),
                  (layout::Rect{Px(d.left), Px(d.top), Px(d.width), Px(d.height)}));
    }
    // Twice the dots per inch: twice the pixels, rounded once.
    EXPECT_EQ(layout::Pixels(2000), 133);
    // 2000 * 2 / 15 is 266.67 and so 267. Doubling the pixels already rounded at normal size would
    // give 133 * 2 = 266, one short.
    EXPECT_EQ(layout::Pixels(2000, 2.0), 267);
    EXPECT_EQ(layout::Pixels(5654), 377);
    // 5654 * 1.25 / 15 is 471.17, so the fraction falls away here, while at normal size 376.93
    // goes up to 377.
    EXPECT_EQ(layout::Pixels(5654, 1.25), 471);
    // The tab order and the states of the design.
    struct Tab {
        const char *name;
        int tabIndex;
        bool enabled;
    };
    // The indexes have gaps, and only their order matters to the user. With the two disabled
    // controls passed over, 26, 38, 39, 40 is the sequence that the Tab key follows in the focus
    // test further down.
    for (const Tab &t :
         {Tab{"txtDrvlt", 11, false}, Tab{"cmdWindowsUpdate", 26, true}, Tab{"cmdChange", 38, true},
          Tab{"Combo1", 39, true}, Tab{"cmdUndo", 40, true}, Tab{"cmbStartres", 41, false}}) {
        const layout::Control *c = layout::FindControl(design, t.name);
        ASSERT_NE(c, nullptr) << t.name;
        EXPECT_EQ(c->tabIndex, t.tabIndex) << t.name;
        EXPECT_EQ(c->enabled, t.enabled) << t.name;
        EXPECT_EQ(c->role, layout::Role::None) << t.name;
    }
}

// The controls have fixed places: resizing the window in either direction must not move or stretch
// them.
TEST(MainWindowLayout, WindowHasItsCaptionClientSizeAndFixedControlsWhenResized)
{
    WindowHarness h;
    frmHostlens &w = h.make();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Hostlens"));
    // The client size of the model in pixels: 9060 / 15 = 604 and 6945 / 15 = 463, both without a
    // remainder.
    EXPECT_EQ(w.centralWidget()->size(), QSize(604, 463));
    w.show();
    const QRect before = h.get<QWidget>("cmdWindowsUpdate")->geometry();
    const QRect frame = h.get<QWidget>("Frame1")->geometry();
    w.resize(1200, 900);
    // Lets the pending resize and layout events run first; without this the geometry could be
    // compared before anything had a chance to move.
    QApplication::processEvents();
    EXPECT_EQ(h.get<QWidget>("cmdWindowsUpdate")->geometry(), before);
    EXPECT_EQ(h.get<QWidget>("Frame1")->geometry(), frame);
    w.resize(300, 200); // smaller than the layout: controls are clipped, not moved
    QApplication::processEvents();
    EXPECT_EQ(h.get<QWidget>("cmdWindowsUpdate")->geometry(), before);
    // The window can still be maximized even though its contents do not grow with it.
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
}

// Walks the model and not the Design rows, because the look of a control is recorded only there.
// Captions are checked as well, so that the border stays the mark of a value field.
TEST(MainWindowLayout, ValueFieldsAreBorderedReadOnlyLabelsInTheBaseColours)
{
    WindowHarness h;
    h.make();
    for (const layout::Control &c : layout::MainWindowDesign().controls) {
        SCOPED_TRACE(c.name);
        // The look is asked before the kind, so a value field never reaches the borderless check
        // meant for captions.
        if (c.look == layout::Look::ValueField) {
            auto *f = h.get<ValueField>(c.name);
            EXPECT_EQ(f->frameShape(), QFrame::Box);
            EXPECT_EQ(f->frameShadow(), QFrame::Plain);
            // A label does not paint its own background unless this is set, and the base colour
            // would then not show.
            EXPECT_TRUE(f->autoFillBackground());
            // Palette roles, not fixed colours, so the fields follow whatever colour scheme is in
            // force.
            EXPECT_EQ(f->backgroundRole(), QPalette::Base);
            EXPECT_EQ(f->foregroundRole(), QPalette::Text);
            // Keeps the fields out of the tab order and stops a click on them from taking the
            // focus away from a control.
            EXPECT_EQ(f->focusPolicy(), Qt::NoFocus);
        } else if (c.kind == layout::Kind::Label) {
            EXPECT_EQ(h.get<QLabel>(c.name)->frameShape(), QFrame::NoFrame);
        }
    }
}

// A volume label or a system's name may hold "<" and "&": every label shows its text as it is,
// never as markup.
TEST(MainWindowLayout, LabelsShowTheirTextsAsTheyAreNeverAsMarkup)
{
    WindowHarness h;
    h.make();
    for (const layout::Control &c : layout::MainWindowDesign().controls) {
        SCOPED_TRACE(c.name);
        if (c.kind == layout::Kind::Label) {
            // QLabel's default is to guess the format from the text, so a name that looks like
            // HTML would be rendered as such. Plain text has to be set on each label, value fields
            // and captions alike.
            EXPECT_EQ(h.get<QLabel>(c.name)->textFormat(), Qt::PlainText);
        }
    }
}

// Measures each design text with the font its widget really has on this machine, against the
// widget's real size in pixels.
TEST(MainWindowLayout, NoDesignTextIsCutOffInTheWindowFont)
{
    WindowHarness h;
    h.make();
    for (const layout::Control &c : layout::MainWindowDesign().controls) {
        SCOPED_TRACE(c.name);
        auto *w = h.get<QWidget>(c.name);
        EXPECT_TRUE(layout::TextFits(c, w->width(), w->height(), layout::QtTextMeasure(w->font())))
            << "font " << w->font().family().toStdString() << " " << w->font().pixelSize() << "px";
    }
    // A lower bound for the test above: without it, a font shrunk to almost nothing would make
    // each text fit. It also requires a size set in pixels, as Qt reports -1 for a font sized in
    // points.
    EXPECT_GE(h.window->font().pixelSize(), 9) << "a font this small is hard to read";
}

TEST(MainWindowLayout, AFieldTooNarrowForItsTextShowsTheWholeTextInItsTooltip)
{
    WindowHarness h;
    h.make();
    auto *f = h.get<ValueField>("lblTotvirmem");
    // Starts from an empty tooltip, so that what effectiveToolTip returns can only come from the
    // cut text.
    f->setToolTip(QString());
    // Twelve digits in a field of 1005 twips, which is 67 pixels wide.
    f->setText(QStringLiteral("137438953472"));
    EXPECT_TRUE(f->isTextCut());
    EXPECT_EQ(f->effectiveToolTip(), QStringLiteral("137438953472"));
    f->setText(QStringLiteral("42"));
    EXPECT_FALSE(f->isTextCut());
    // The tooltip is worked out from the present text: once a short text is set, nothing of the
    // long one remains.
    EXPECT_EQ(f->effectiveToolTip(), QString());

    auto *drive = h.get<ValueField>("lblDrive");
    // A field with a tooltip of its own keeps it: the full text comes first, then the field's own
    // tooltip on a new line.
    drive->setToolTip(QStringLiteral("/ on /dev/vda"));
    drive->setText(QStringLiteral("a text far too long to fit this field, however small the font"));
    EXPECT_EQ(drive->effectiveToolTip(), drive->text() + QStringLiteral("\n/ on /dev/vda"));
}

TEST(MainWindowLayout, MenusTabOrderAndFirstFocus)
{
    WindowHarness h;
    frmHostlens &w = h.load();

    QMenuBar *bar = w.menuBar();
    const QList<QAction *> top = bar->actions();
    // Must stop the test when it fails, because the entries are read by index below.
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top[0]->text(), QStringLiteral("File"));
    ASSERT_NE(top[0]->menu(), nullptr);
    const QList<QAction *> file = top[0]->menu()->actions();
    ASSERT_EQ(file.size(), 1);
    EXPECT_EQ(file[0]->objectName(), QStringLiteral("Exit"));
    EXPECT_EQ(file[0]->text(), QStringLiteral("Exit"));
    EXPECT_EQ(file[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(top[1]->objectName(), QStringLiteral("About"));
    EXPECT_EQ(top[1]->text(), QStringLiteral("About"));
    EXPECT_EQ(top[1]->menu(), nullptr) << "About is a command on the bar itself";

    EXPECT_FALSE(h.get<QLineEdit>("txtDrvlt")->isEnabled());
    EXPECT_FALSE(h.combo("cmbStartres")->isEnabled());
    // The start list is editable in Qt's terms, or it would have no line edit to ask; the
    // read-only flag is what keeps its text from being changed.
    EXPECT_TRUE(h.combo("cmbStartres")->lineEdit()->isReadOnly());
    EXPECT_TRUE(h.combo("Combo1")->isEditable());
    EXPECT_TRUE(h.combo("Combo1")->isEnabled());
    // Not being the default keeps Enter from pressing a button while the focus is elsewhere;
    // autoDefault lets the one with the focus take it. Both settings are needed together.
    for (const char *b : {"cmdWindowsUpdate", "cmdChange", "cmdUndo"}) {
        EXPECT_FALSE(h.get<QPushButton>(b)->isDefault()) << b;
        EXPECT_TRUE(h.get<QPushButton>(b)->autoDefault()) << b << ": a focused button takes Enter";
    }

    w.show();
    QApplication::setActiveWindow(&w);
    // Focus is given only to an active window, so the walk below cannot start earlier.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QStringList order;
    // Five readings for four stops: the fifth shows that Tab wraps round to the first button. Each
    // reading comes before the key press, so the first one is the focus the window opens with.
    for (int i = 0; i < 5; ++i) {
        QWidget *f = QApplication::focusWidget();
        // The focus may rest on an unnamed inner widget; the name of its parent is then recorded.
        // With no focus at all a "-" is recorded, which makes the comparison fail without a null
        // pointer being used.
        order << (f ? (f->objectName().isEmpty() && f->parentWidget()
                           ? f->parentWidget()->objectName()
                           : f->objectName())
                    : QStringLiteral("-"));
        QTest::keyClick(f ? f : &w, Qt::Key_Tab);
    }
    EXPECT_EQ(order, (QStringList{"cmdWindowsUpdate", "cmdChange", "Combo1", "cmdUndo",
                                  "cmdWindowsUpdate"}));
}

// The window is only made, not loaded: the timer has to run before the load handler does, so a
// tick may come first. The interval is in milliseconds.
TEST(MainWindowLayout, TimerRunsFromCreationAtOneSecond)
{
    WindowHarness h;
    frmHostlens &w = h.make();
    ASSERT_NE(w.timer("Timer1"), nullptr);
    EXPECT_TRUE(w.timer("Timer1")->isActive());
    EXPECT_EQ(w.timer("Timer1")->interval(), 1000);
    EXPECT_EQ(w.timer("Timer1")->objectName(), QStringLiteral("Timer1"));
}

} // namespace
