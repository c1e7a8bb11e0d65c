#pragma once

#include "message_box.h"

// Message boxes as MessageBoxA: captioned with the program's title, modal to the whole program
// (every window of its thread is disabled while the box is up). Styles 0, 16, 64 and 35 are the
// Win32 flags themselves; any other style shows a plain OK box, so that no caller can ask the
// system for a box of another kind (system-modal, service, help button). In the question box
// Yes is the default button, and Escape and the close box answer Cancel; the OK boxes answer
// OK however they are closed. The program's window that was active before a box is active again
// after it.
class Win32MessageBox : public MessageBoxPort
{
public:
    MsgBoxResult MsgBox(const std::string &text, MsgBoxStyle style) override;
};
