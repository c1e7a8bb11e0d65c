// A program that ends while a drive query of its hangs, as Hostlens does when it is closed with a
// drive shown that has stopped answering:
//   hostlens_drive_exit_win32 LETTER EVENT
// reports on drive LETTER as the window does, sets the event named EVENT once the report has been
// shown (at the end of its budget, for a drive that hangs), and returns from main, which ends the
// process: 3 when a query of the report was still running, 4 when none was, 2 for wrong
// arguments.
#include "drive_reports.h"
#include "drive_source_win32.h"
#include "window_thread_win32.h"

#include <windows.h>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    Win32WindowThread thread;
    Win32DriveSource drives;
    bool shown = false;
    DriveReports reports(drives, thread,
                         [&](const std::string &, const DriveFacts &) { shown = true; });
    reports.Report(argv[1]);
    MSG message;
    while (!shown && GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    const int rc = reports.Running() > 0 ? 3 : 4;
    if (HANDLE over = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2])) {
        SetEvent(over);
        CloseHandle(over);
    }
    return rc;
}
