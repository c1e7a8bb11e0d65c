// What the window tells a screen reader through Qt's accessibility interface: each value field,
// text box and mode list labelled by its caption, each caption said once, the date and time
// named. (tests/a11y reads the
// running program over the accessibility bus.)
#include "main_window_layout.h"
#include "window_harness.h"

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
    for (const auto &[caption, control, saidBy] :
         {std::tuple{"Label4", "lblTotmem", "lblTotmem"}, {"Serlebel", "lblSN", "lblSN"},
          {"Label11", "txtDrvlt", "txtDrvlt"}, {"Label17", "Combo1", "Label17"},
          {"Label18", "cmbStartres", "Label18"}}) {
        SCOPED_TRACE(caption);
        const QString text = h.text(caption);
        int said = 0;
        for (const char *name : {caption, control})
            said += QAccessible::queryAccessibleInterface(h.get<QWidget>(name))
                        ->text(QAccessible::Name) == text;
        EXPECT_EQ(said, 1);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(h.get<QWidget>(saidBy))
                      ->text(QAccessible::Name),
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

} // namespace
