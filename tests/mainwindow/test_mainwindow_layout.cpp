// The window as built: every control of the layout table where the table puts it, with its
// look, texts, menus and tab order.
#include "main_window_layout.h"
#include "value_field.h"
#include "window_font.h"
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

const char *KindName(layout::Kind k)
{
    switch (k) {
    case layout::Kind::Caption:
        return "caption";
    case layout::Kind::Value:
        return "value";
    case layout::Kind::TextBox:
        return "textbox";
    case layout::Kind::Combo:
        return "combo";
    case layout::Kind::Button:
        return "button";
    case layout::Kind::Frame:
        return "frame";
    }
    return "?";
}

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

TEST(MainWindowLayout, EveryControlStandsWhereTheTableSaysWithItsKindAndDesignText)
{
    WindowHarness h;
    frmHostlens &w = h.make();
    for (const layout::Control &c : layout::MainWindowControls()) {
        SCOPED_TRACE(c.name);
        auto *widget = w.findChild<QWidget *>(QLatin1String(c.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(KindName(widget), KindName(c.kind));
        EXPECT_EQ(widget->geometry(), QRect(c.left / 15, c.top / 15, c.width / 15, c.height / 15));
        const QString parent = widget->parentWidget()->objectName();
        EXPECT_EQ(parent, c.parent ? QLatin1String(c.parent) : QLatin1String("client"));
        EXPECT_EQ(DesignText(widget), QLatin1String(c.text));
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask,
                      c.align & Qt::AlignHorizontal_Mask);
        }
    }
    // A few rows checked against the numbers themselves, not only the table.
    EXPECT_EQ(h.get("lblWinnam")->geometry(), QRect(120, 8, 241, 17));
    EXPECT_EQ(h.get("lblTot")->geometry(), QRect(72, 128, 133, 19));
    EXPECT_EQ(h.get<QWidget>("Frame2")->geometry(), QRect(232, 240, 329, 121));
    EXPECT_EQ(h.text("Label6"), QStringLiteral("Total Vitual memory:"));
}

TEST(MainWindowLayout, WindowHasItsCaptionClientSizeAndFixedControlsWhenResized)
{
    WindowHarness h;
    frmHostlens &w = h.make();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Hostlens"));
    EXPECT_EQ(w.centralWidget()->size(), QSize(604, 463));
    w.show();
    const QRect before = h.get<QWidget>("cmdWindowsUpdate")->geometry();
    const QRect frame = h.get<QWidget>("Frame1")->geometry();
    w.resize(1200, 900);
    QApplication::processEvents();
    EXPECT_EQ(h.get<QWidget>("cmdWindowsUpdate")->geometry(), before);
    EXPECT_EQ(h.get<QWidget>("Frame1")->geometry(), frame);
    w.resize(300, 200); // smaller than the layout: controls are clipped, not moved
    QApplication::processEvents();
    EXPECT_EQ(h.get<QWidget>("cmdWindowsUpdate")->geometry(), before);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST(MainWindowLayout, ValueFieldsAreBorderedReadOnlyLabelsInTheBaseColours)
{
    WindowHarness h;
    h.make();
    for (const layout::Control &c : layout::MainWindowControls()) {
        SCOPED_TRACE(c.name);
        if (c.kind == layout::Kind::Value) {
            auto *f = h.get<ValueField>(c.name);
            EXPECT_EQ(f->frameShape(), QFrame::Box);
            EXPECT_EQ(f->frameShadow(), QFrame::Plain);
            EXPECT_TRUE(f->autoFillBackground());
            EXPECT_EQ(f->palette().color(QPalette::Window), f->palette().color(QPalette::Base));
            EXPECT_EQ(f->palette().color(QPalette::WindowText), f->palette().color(QPalette::Text));
            EXPECT_EQ(f->focusPolicy(), Qt::NoFocus);
        } else if (c.kind == layout::Kind::Caption) {
            EXPECT_EQ(h.get<QLabel>(c.name)->frameShape(), QFrame::NoFrame);
        }
    }
}

TEST(MainWindowLayout, NoDesignTextIsCutOffInTheWindowFont)
{
    WindowHarness h;
    h.make();
    for (const layout::Control &c : layout::MainWindowControls()) {
        SCOPED_TRACE(c.name);
        auto *w = h.get<QWidget>(c.name);
        EXPECT_TRUE(DesignTextFits(w->font(), static_cast<int>(c.kind), QLatin1String(c.text),
                                   w->width(), w->height()))
            << "font " << w->font().family().toStdString() << " " << w->font().pixelSize() << "px";
    }
    EXPECT_GE(h.window->font().pixelSize(), 9) << "a font this small is hard to read";
}

TEST(MainWindowLayout, AFieldTooNarrowForItsTextShowsTheWholeTextInItsTooltip)
{
    WindowHarness h;
    h.make();
    auto *f = h.get<ValueField>("lblTotvirmem");
    f->setToolTip(QString());
    f->setText(QStringLiteral("137438953472"));
    EXPECT_TRUE(f->isTextCut());
    EXPECT_EQ(f->effectiveToolTip(), QStringLiteral("137438953472"));
    f->setText(QStringLiteral("42"));
    EXPECT_FALSE(f->isTextCut());
    EXPECT_EQ(f->effectiveToolTip(), QString());

    auto *drive = h.get<ValueField>("lblDrive");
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
    EXPECT_TRUE(h.combo("cmbStartres")->lineEdit()->isReadOnly());
    EXPECT_TRUE(h.combo("Combo1")->isEditable());
    EXPECT_TRUE(h.combo("Combo1")->isEnabled());
    for (const char *b : {"cmdWindowsUpdate", "cmdChange", "cmdUndo"}) {
        EXPECT_FALSE(h.get<QPushButton>(b)->isDefault()) << b;
        EXPECT_FALSE(h.get<QPushButton>(b)->autoDefault()) << b;
    }

    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QStringList order;
    for (int i = 0; i < 5; ++i) {
        QWidget *f = QApplication::focusWidget();
        order << (f ? (f->objectName().isEmpty() && f->parentWidget()
                           ? f->parentWidget()->objectName()
                           : f->objectName())
                    : QStringLiteral("-"));
        QTest::keyClick(f ? f : &w, Qt::Key_Tab);
    }
    EXPECT_EQ(order, (QStringList{"cmdWindowsUpdate", "cmdChange", "Combo1", "cmdUndo",
                                  "cmdWindowsUpdate"}));
}

TEST(MainWindowLayout, TimerRunsFromCreationAtOneSecond)
{
    WindowHarness h;
    frmHostlens &w = h.make();
    EXPECT_TRUE(w.timer()->isActive());
    EXPECT_EQ(w.timer()->interval(), 1000);
    EXPECT_EQ(w.timer()->objectName(), QStringLiteral("Timer1"));
}

} // namespace
