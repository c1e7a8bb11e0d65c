#pragma once

#include "message_box.h"

#include <QPointer>

class QWidget;

// Message boxes as QMessageBox: modal to the whole application, captioned with the program's
// title, plain text. Styles 0, 16, 64 and 35 get their icon and buttons; any other style shows
// a plain OK box. In the question box Yes is the default button, and Escape and the close box
// answer Cancel. Results are the classic codes (OK 1, Cancel 2, Yes 6, No 7).
class QtMessageBox : public MessageBoxPort
{
public:
    // The parent, when given, only centres the box over it; it may be destroyed meanwhile.
    explicit QtMessageBox(QWidget *parent = nullptr);

    MsgBoxResult MsgBox(const std::string &text, MsgBoxStyle style) override;

private:
    QPointer<QWidget> m_parent;
};
