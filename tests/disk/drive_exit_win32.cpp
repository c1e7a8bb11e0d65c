// A program that ends while a drive query of its hangs, as Hostlens does when it is closed with a
// drive shown that has stopped answering:
//   hostlens_drive_exit_win32 LETTER EVENT
// reports on drive LETTER, sets the event named EVENT once the report is over, and returns from
// main, which ends the process: 3 when a query of the report was still running, 4 when none was,
// 2 for wrong arguments.
#include "drive_report.h"
#include "drive_source_win32.h"
#include "regional_format_win32.h"

#include <windows.h>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    Win32DriveSource drives;
    DiskFields fields;
    ReportDrive(drives, argv[1], fields, Win32RegionalFormat(0x0409));
    const int rc = drives.PendingQueries() > 0 ? 3 : 4;
    if (HANDLE over = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2])) {
        SetEvent(over);
        CloseHandle(over);
    }
    return rc;
}
