#include "message_box_win32.h"

#include "hostlens_settings.h"
#include "text_win32.h"

#include <windows.h>

MsgBoxResult Win32MessageBox::MsgBox(const std::string &text, MsgBoxStyle style)
{
    const bool known = style == MsgBoxStyle::OkOnly || style == MsgBoxStyle::Critical ||
                       style == MsgBoxStyle::Information ||
                       style == MsgBoxStyle::YesNoCancelQuestion;
    // The styles are the Win32 flags themselves.
    const UINT flags =
        static_cast<UINT>(static_cast<int>(known ? style : MsgBoxStyle::OkOnly)) | MB_TASKMODAL;
    const std::string caption = win32text::codePageFromUtf8(hostlens::AppTitle);
    // A task-modal box has no owner, so when it closes the system activates no window of the
    // program, and what the user types next is lost: the window active before it is activated
    // again.
    const HWND before = GetActiveWindow();
    const int answer =
        MessageBoxA(nullptr, win32text::codePageFromUtf8(text).c_str(), caption.c_str(), flags);
    if (before && IsWindow(before) && IsWindowVisible(before) && IsWindowEnabled(before)) {
        SetForegroundWindow(before);
        SetActiveWindow(before);
    }
    if (style != MsgBoxStyle::YesNoCancelQuestion)
        return MsgBoxResult::Ok; // a box with one button has one answer (Wine says Cancel to
                                 // Escape)
    // 0: no box could be shown.
    return answer == 0 ? MsgBoxResult::Cancel : static_cast<MsgBoxResult>(answer);
}
