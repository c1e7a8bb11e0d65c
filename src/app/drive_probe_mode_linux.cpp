// The program serves as its own drive probe when it is started as one (IsDriveProbeStart), so a
// program copied without the probe that is installed beside it still has one. The check runs
// before main() and before Qt starts, since a probe needs none of the program's start.
#include "drive_probe_linux.h"

// Tells the drive room that this executable may start itself as its probe.
extern "C" bool HostlensServesAsDriveProbe()
{
    return true;
}

namespace
{

// glibc hands the constructors of the executable the program's arguments.
__attribute__((constructor)) void StartAsDriveProbe(int argc, char **argv, char **)
{
    if (IsDriveProbeStart(argc, argv))
        ServeDriveProbe();
}

} // namespace
