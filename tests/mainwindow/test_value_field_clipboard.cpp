// Copying from the value fields, read back through the clipboard of the test X server by another
// X client (xclip), as a mail program pasting it would: a selection made with the mouse (also
// offered to a middle-button paste), the context menu's Copy and its "Copy all facts". The
// keyboard focus stays where it was.
#include "value_field_qt.h"
#include "window_harness.h"

#include "child_process.h"
#include "x_test_env.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace
{

using namespace std::chrono_literals;

// What another client pastes from the selection (CLIPBOARD or PRIMARY). The window serves it
// from this process's event loop, so the loop runs while xclip waits for it.
QString Pasted(const char *selection)
{
    const std::string file = testing::TempDir() + "/pasted.txt";
    proc::Background xclip({"xclip", "-selection", selection, "-out"}, {}, file);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !xclip.running(); }, 10000)) << "xclip waited";
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return QString::fromStdString(text.str());
}

// Right-clicks the field on the window as the X server delivers it, and picks the entry.
void PickFromContextMenu(QWidget *field, const char *entry)
{
    QWidget *window = field->window();
    const QPoint at = field->mapTo(window, field->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
    QMenu *menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 5000))
        << "no context menu";
    QAction *action = menu->findChild<QAction *>(QLatin1String(entry));
    ASSERT_NE(action, nullptr) << "no entry " << entry;
    action->trigger();
    menu->close();
}

class ValueFieldClipboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!xtest::Display())
            GTEST_SKIP() << "no test X server (HOSTLENS_TEST_DISPLAY is not set)";
        h.load();
        h.window->show();
        h.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(h.window.get()));
        focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
    }

    WindowHarness h;
    QWidget *focused = nullptr;
};

TEST_F(ValueFieldClipboard, AMouseSelectionIsCopiedAndOfferedToAMiddleButtonPaste)
{
    auto *field = h.get<ValueField>("lblWindir");
    const QString whole = field->text();
    ASSERT_GE(whole.size(), 4) << qPrintable(whole);
    // From the start of the text to about its middle.
    const QPoint from(field->contentsRect().left() + 1, field->height() / 2);
    const QPoint to(from.x() + field->fontMetrics().horizontalAdvance(whole) / 2, from.y());
    QTest::mousePress(field, Qt::LeftButton, {}, from);
    QTest::mouseMove(field, to);
    QTest::mouseRelease(field, Qt::LeftButton, {}, to);
    ASSERT_TRUE(field->hasSelectedText());
    const QString part = field->selectedText();
    EXPECT_TRUE(whole.startsWith(part) && part.size() < whole.size()) << qPrintable(part);
    EXPECT_EQ(QApplication::focusWidget(), focused) << "the field took the focus";
    EXPECT_EQ(Pasted("primary"), part);

    PickFromContextMenu(field, "copy");
    EXPECT_EQ(Pasted("clipboard"), part);
    EXPECT_EQ(QApplication::focusWidget(), focused);
}

TEST_F(ValueFieldClipboard, CopyWithNothingSelectedCopiesTheWholeValue)
{
    auto *field = h.get<ValueField>("lblTotmem");
    PickFromContextMenu(field, "copy");
    EXPECT_EQ(Pasted("clipboard"), field->text());
    EXPECT_EQ(QApplication::focusWidget(), focused);
}

TEST_F(ValueFieldClipboard, CopyAllFactsCopiesEveryCaptionAndValueOneALine)
{
    PickFromContextMenu(h.get<ValueField>("lblSN"), "copyAllFacts");
    const QString pasted = Pasted("clipboard");
    const QStringList lines = pasted.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    auto line = [&](const char *caption, const QString &value) {
        return QString::fromUtf8(caption) + QLatin1Char(' ') + value;
    };
    // The window's every fact in the order of its design: fifteen fields, the drive letter and
    // the two mode lists.
    const QStringList expected = {
        line("Windows name:", h.text("lblWinnam")),
        line("Computer name:", h.text("lblCompname")),
        line("Windows directory:", h.text("lblWindir")),
        line("System directory:", h.text("lblSysdir")),
        line("Version IE:", h.text("lblVerie")),
        line("Total memory:", h.text("lblTotmem")),
        line("Free memory:", h.text("lblFreemem")),
        line("Used memory:", h.text("lblUsedmem")),
        line("Total Vitual memory:", h.text("lblTotvirmem")),
        line("Free Vitual memory:", h.text("lblFreevirmem")),
        line("Used Vitual memory:", h.text("lblUsedvirmem")),
        line("Date:", h.text("lblDate")),
        line("Time:", h.text("lblTime")),
        line("Disk unit:", QStringLiteral("C")),
        line("Type:", h.text("lblDrive")),
        line("Serial no:", h.text("lblSN")),
        line("Free space:", h.text("lblFree")),
        line("Total space:", h.text("lblTot")),
        line("Current resolution:", h.combo("Combo1")->currentText()),
        line("Start resolution:", h.combo("cmbStartres")->currentText()),
    };
    EXPECT_EQ(lines, expected) << qPrintable(pasted);
    EXPECT_TRUE(pasted.endsWith(QLatin1Char('\n')));
    EXPECT_FALSE(h.text("lblTotmem").isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), focused);
}

} // namespace

int main(int argc, char **argv)
{
    // On the test X server, whose clipboard other clients read; offscreen (and skipped) without.
    if (const auto display = xtest::Display()) {
        qputenv("DISPLAY", QByteArray::fromStdString(*display));
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
