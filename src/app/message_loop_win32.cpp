#include "message_loop_win32.h"

#include "about_box_win32.h"
#include "form_window_win32.h"
#include "frm_about_win32.h"

#include <windows.h>

int RunMessageLoop(win32::FormWindow &main, Win32AboutBox &about)
{
    MSG message;
    // Read with the A calls: WM_CHAR then carries the ANSI code page's codes, which the key
    // handler takes.
    while (main.hwnd() || about.dialog()) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0 || got == -1)
            return got == 0 ? static_cast<int>(message.wParam) : 1;
        frmAboutWin32 *dialog = about.dialog();
        if (main.translate(message) || (dialog && dialog->translate(message)))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
