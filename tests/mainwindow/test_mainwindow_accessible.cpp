// What the window tells a screen reader through Qt's accessibility interface: each value field,
// text box and mode list labelled by its caption, each caption said once, the date and time
// named. (tests/a11y reads the
// running program over the accessibility bus.)
#include "main_window_layout.h"
#include "window_harness.h"

#include <QAbstractItemView>
#include <QAccessible>

#include <tuple>

#include <gtest/gtest.h>

namespace
{

QString CaptionOf(QWidget *w)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
    const auto labels = a->relations(QAccessible::Label);
    for (const auto &[label, relation] : labels)
        if (auto *l = qobject_cast<QLabel *>(label->object()))
            return l->text();
    return QString();
}

TEST(MainWindowAccessible, EveryFieldAndListIsLabelledByTheCaptionOnItsRow)
{
    WindowHarness h;
    h.load();
    const std::pair<const char *, const char *> rows[] = {
        {"lblWinnam", "Windows name:"},       {"lblTotmem", "Total memory:"},
        {"lblUsedmem", "Used memory:"},       {"lblTotvirmem", "Total Vitual memory:"},
        {"txtDrvlt", "Disk unit:"},           {"lblSN", "Serial no:"},
        {"lblTot", "Total space:"},           {"Combo1", "Current resolution:"},
        {"cmbStartres", "Start resolution:"},
    };
    for (const auto &[name, caption] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CaptionOf(h.get<QWidget>(name)), QString::fromUtf8(caption));
    }
    // Every value field has a caption or a name of its own.
    for (const layout::Control &c : layout::MainWindowDesign().controls) {
        if (c.look != layout::Look::ValueField)
            continue;
        SCOPED_TRACE(c.name);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(h.get<QWidget>(c.name));
        EXPECT_NE(a->text(QAccessible::Name), h.text(c.name)) << "named only by its own figure";
    }
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(h.get<QWidget>("lblTotmem"))->text(QAccessible::Name),
        QStringLiteral("Total memory:"));
    // Each caption is said once: by its control where that carries it as its name, else by the
    // caption itself (a mode list is named by its selected mode).
    for (const auto &[caption, control, saidBy] : {std::tuple{"Label4", "lblTotmem", "lblTotmem"},
                                                   {"Serlebel", "lblSN", "lblSN"},
                                                   {"Label11", "txtDrvlt", "txtDrvlt"},
                                                   {"Label17", "Combo1", "Label17"},
                                                   {"Label18", "cmbStartres", "Label18"}}) {
        SCOPED_TRACE(caption);
        const QString text = h.text(caption);
        int said = 0;
        for (const char *name : {caption, control})
            said += QAccessible::queryAccessibleInterface(h.get<QWidget>(name))
                        ->text(QAccessible::Name) == text;
        EXPECT_EQ(said, 1);
        EXPECT_EQ(
            QAccessible::queryAccessibleInterface(h.get<QWidget>(saidBy))->text(QAccessible::Name),
            text);
        // The caption still says which control it labels.
        const auto labelled = QAccessible::queryAccessibleInterface(h.get<QWidget>(caption))
                                  ->relations(QAccessible::Labelled);
        ASSERT_EQ(labelled.size(), 1);
        EXPECT_EQ(labelled[0].first->object(), h.get<QWidget>(control));
    }
    // A label that names nothing keeps its text as its name.
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(h.get<QWidget>("Label12"))->text(QAccessible::Name),
        QStringLiteral("Press letter to change."));
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(h.get<QWidget>("lblDate"))->text(QAccessible::Name),
        QStringLiteral("Date"));
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(h.get<QWidget>("lblTime"))->text(QAccessible::Name),
        QStringLiteral("Time"));
}

TEST(MainWindowAccessible, WhereTheDesktopForbidsSwitchingChangeAndRestoreTellWhy)
{
    WindowHarness h;
    h.display.allowsChanges = false;
    h.load();
    for (const char *name : {"cmdChange", "cmdUndo"}) {
        SCOPED_TRACE(name);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(h.get<QPushButton>(name));
        EXPECT_EQ(a->text(QAccessible::Description), QString::fromUtf8(NoModeChangesText));
        EXPECT_EQ(h.get<QPushButton>(name)->toolTip(), QString::fromUtf8(NoModeChangesText));
    }
}

} // namespace

namespace
{

// The mode lists' items that read alike are told apart by their exact rates: hovering shows one,
// and a reader says it after the item (the rate the device gives; none where it gives none).
TEST(MainWindowAccessible, EachModeItemGivesItsExactRateToTheEyeAndTheReader)
{
    WindowHarness h;
    h.display.modes = {FakeMachine::Mode(1024, 768, 75), FakeMachine::Mode(1024, 768, 75),
                       FakeMachine::Mode(640, 480, 60)};
    h.display.modes[0].driver = DriverToken::of(FakeModeToken{1, 75029});
    h.display.modes[1].driver = DriverToken::of(FakeModeToken{2, 74889});
    h.display.current = {1024, 768, 32, 75};
    h.load();
    const QString rates[] = {QStringLiteral("Exact refresh rate: 75.029 Hz"),
                             QStringLiteral("Exact refresh rate: 74.889 Hz"), QString()};
    for (const char *name : {"Combo1", "cmbStartres"}) {
        SCOPED_TRACE(name);
        QComboBox *combo = h.combo(name);
        ASSERT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->itemText(0), combo->itemText(1));
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(combo->view());
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(combo->itemData(i, Qt::ToolTipRole).toString(), rates[i]);
            QAccessibleInterface *item = list->child(i);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->text(QAccessible::Name), combo->itemText(i));
            EXPECT_EQ(item->text(QAccessible::Description), rates[i]);
        }
    }
}

} // namespace
