/*
 * Shows a modal Qt box and turns the button that closed it into a classic result code. The style
 * picks the icon, buttons, default and escape button before exec() blocks; afterwards the clicked
 * button is mapped back, so a button added to the first half needs a case in the second. The
 * parent sits in a QPointer, which reads as null once the widget is destroyed.
 */
#include "message_box_qt.h"

#include "hostlens_settings.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QWidget>

QtMessageBox::QtMessageBox(QWidget *parent) : m_parent(parent) {}

MsgBoxResult QtMessageBox::MsgBox(const std::string &text, MsgBoxStyle style)
{
    QMessageBox box(m_parent.data());
    box.setWindowTitle(QString::fromUtf8(hostlens::AppTitle));
    box.setWindowModality(Qt::ApplicationModal);
    // Callers pass plain text; a path or address with '<' must show as written.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(text));

    const bool question = style == MsgBoxStyle::YesNoCancelQuestion;
    if (question) {
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        // Closing the box without a click counts as clicking this button, so Escape reaches the
        // switch below as Cancel.
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        if (style == MsgBoxStyle::Critical)
            box.setIcon(QMessageBox::Critical);
        else if (style == MsgBoxStyle::Information)
            box.setIcon(QMessageBox::Information);
        else
            box.setIcon(QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }

    box.exec();

    // With no clicked button the pointer is null and standardButton() gives NoButton, which falls
    // to the default case.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
        return MsgBoxResult::Yes;
    case QMessageBox::No:
        return MsgBoxResult::No;
    case QMessageBox::Cancel:
        return MsgBoxResult::Cancel;
    case QMessageBox::Ok:
        return MsgBoxResult::Ok;
    default:
        // Closed by no button at all (the application quit under it): the box's way out.
        return question ? MsgBoxResult::Cancel : MsgBoxResult::Ok;
    }
}
