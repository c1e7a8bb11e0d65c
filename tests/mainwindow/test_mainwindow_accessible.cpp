// What the window tells a screen reader through Qt's accessibility interface: each value field,
// text box and mode list labelled by its caption, the date and time named. (tests/a11y reads the
// running program over the accessibility bus.)
#include "main_window_layout.h"
#include "window_harness.h"

#include <QAccessible>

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
