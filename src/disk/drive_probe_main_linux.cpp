// hostlens-drive-probe: makes the program's queries of mounted filesystems (see DriveProbe).
// Started by the program with the query socket on descriptor 3; ends when the program's end
// of it closes. A query stuck in the kernel keeps only this process, and only until it returns.
#include "drive_probe_linux.h"

int main(int argc, char *argv[])
{
    if (!IsDriveProbeStart(argc, argv))
        return 2; // not started by the program
    ServeDriveProbe();
}
