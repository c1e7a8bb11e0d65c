/*
 * Opens real modal Qt message boxes and answers them from inside their own event loop. MsgBox
 * returns only once its box has closed, so each test first arms answerNextBox, whose timer fires
 * while MsgBox is still running, copies the box's properties into a Seen and then sends a key,
 * click or close. The test compares the Seen and the returned code afterwards. Arming must come
 * first, or nothing would close the box.
 */
#include "message_box_qt.h"

#include "qstring_printer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

// What the box looked like while it was open.
struct Seen {
    // Stays false if no visible box was met; the other fields then hold just their defaults.
    bool found = false;
    QString caption;
    QString text;
    Qt::TextFormat textFormat = Qt::AutoText;
    Qt::WindowModality modality = Qt::NonModal;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QWidget *parent = nullptr;
};

enum class Answer { Enter, Escape, CloseBox, ClickNo };

// Waits for the modal box to open, notes what it shows, then answers it the way a user would.
void answerNextBox(Seen &seen, Answer answer)
{
    // Has no parent and deletes itself after answering one box. The lambda keeps a reference to
    // seen, which must therefore live until that answer.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &seen, answer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A tick that comes before the box is visible does nothing, and the next one tries again.
        if (!box || !box->isVisible())
            return;
        // Stopped before the answer is sent, so events handled during it cannot trigger a second
        // one. deleteLater is needed because this runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        // Everything is read before answering, while the box is still open.
        seen.found = true;
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.textFormat = box->textFormat();
        seen.modality = box->windowModality();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.defaultButton = box->standardButton(box->defaultButton());
        seen.parent = box->parentWidget();
        // Keys go where a user's would: to the focused button, which passes on what it ignores.
        QWidget *target = box->focusWidget() ? box->focusWidget() : box;
        switch (answer) {
        case Answer::Enter:
            QTest::keyClick(target, Qt::Key_Return);
            break;
        case Answer::Escape:
            QTest::keyClick(target, Qt::Key_Escape);
            break;
        case Answer::CloseBox:
            box->close();
            break;
        case Answer::ClickNo:
            // Needs a box that has a No button, so the table pairs this answer with style 35
            // alone.
            QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
            break;
        }
    });
    timer->start(10);
}

} // namespace

TEST(QtMessageBoxTest, StylesShowTheirIconAndButtonsAndAnswerWithTheClassicCodes)
{
    // Style 35 returns 6 for Yes, 7 for No and 2 for both Escape and closing; a box with just OK
    // returns 1 however it is dismissed.
    const struct {
        int style;
        Answer answer;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        int result;
    } cases[] = {
        {0, Answer::Enter, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok, 1},
        {16, Answer::Escape, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, 1},
        {64, Answer::CloseBox, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, 1},
        {35, Answer::Enter, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, 6},
        {35, Answer::ClickNo, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, 7},
        {35, Answer::Escape, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, 2},
        {35, Answer::CloseBox, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, 2},
        // Any other style: a plain OK box.
        {4, Answer::Enter, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok, 1},
        {-1, Answer::CloseBox, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok, 1},
    };
    QtMessageBox boxes;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " answer " << int(c.answer));
        Seen seen;
        answerNextBox(seen, c.answer);
        const int result = static_cast<int>(
            boxes.MsgBox("Keep current setting? <b>not bold</b>", MsgBoxStyle{c.style}));
        // Stops here if no box was seen, since the comparisons below would be against defaults.
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(seen.caption, u"Hostlens"_qs);
        EXPECT_EQ(seen.text, u"Keep current setting? <b>not bold</b>"_qs);
        // With automatic detection Qt could take the b tags for markup; plain text shows them
        // literally.
        EXPECT_EQ(seen.textFormat, Qt::PlainText);
        EXPECT_EQ(seen.modality, Qt::ApplicationModal);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.buttons, c.buttons);
        EXPECT_EQ(seen.defaultButton, c.defaultButton);
    }
}

TEST(QtMessageBoxTest, ParentCentresTheBoxAndMayGoAway)
{
    // Held by pointer so that it can be destroyed while boxes still exists.
    auto parent = std::make_unique<QWidget>();
    parent->resize(400, 300);
    parent->show();
    QtMessageBox boxes(parent.get());
    Seen seen;
    answerNextBox(seen, Answer::Enter);
    EXPECT_EQ(boxes.MsgBox("x", MsgBoxStyle::Information), MsgBoxResult::Ok);
    EXPECT_EQ(seen.parent, parent.get());

    // The next box must open without a parent instead of using the destroyed widget.
    parent.reset();
    Seen orphan;
    answerNextBox(orphan, Answer::Escape);
    EXPECT_EQ(boxes.MsgBox("y", MsgBoxStyle::YesNoCancelQuestion), MsgBoxResult::Cancel);
    EXPECT_EQ(orphan.parent, nullptr);
}
