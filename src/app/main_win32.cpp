// Hostlens for Windows: the real Win32 adapters wired to the windows. The main window is made
// (its timer runs from then on), its load handler runs, and it is shown centred with the focus on
// its first control; the message loop then runs until no window of the program is left.
#include "about_box_win32.h"
#include "about_services.h"
#include "command_launch_win32.h"
#include "display_driver_win32.h"
#include "display_modes.h"
#include "drive_source_win32.h"
#include "file_probe_win32.h"
#include "frm_hostlens_win32.h"
#include "local_clock_win32.h"
#include "main_form.h"
#include "message_box_win32.h"
#include "message_loop_win32.h"
#include "platform_text_win32.h"
#include "regional_format_win32.h"
#include "registry_win32.h"
#include "resource_ids.h"
#include "system_source_win32.h"
#include "window_thread_win32.h"

#include <windows.h>

#include <commctrl.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES}; // tooltips
    InitCommonControlsEx(&controls);
    HICON icon = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDI_HOSTLENS), IMAGE_ICON, 32, 32, 0));

    // First, so it goes last: after every window that hands work back through it.
    Win32WindowThread windowThread;
    Win32SystemSource system;
    Win32PlatformText platformText;
    Win32DriveSource drives;
    Win32DisplayDriver display;
    Win32CommandLauncher launcher;
    Win32MessageBox messages;
    DisplayModeCatalogue modes(display, messages);
    Win32Registry registry;
    Win32FileProbe files;
    Win32RegionalFormat format;
    Win32LocalClock clock;
    AboutServices aboutServices{registry, files, launcher, messages, platformText, windowThread};
    Win32AboutBox about(aboutServices, icon);

    int rc = 1;
    {
        frmHostlensWin32 main(MainFormServices{system, platformText, drives, modes, launcher,
                                               messages, format, clock, about, windowThread},
                              icon);
        if (main.hwnd()) {
            main.Form_Load();
            main.showCentred();
            rc = RunMessageLoop(main, about);
        }
    }
    if (icon)
        DestroyIcon(icon);
    return rc;
}
