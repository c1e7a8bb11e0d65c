#pragma once

#include "drive_map_linux.h"
#include "drive_source.h"
#include "volume_query_linux.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// The drive port on the running Linux host: letters from the mount table (see DriveLetters),
// facts from sysfs and from the one filesystem a report asks about.

// The whole letter map, from the mount table at mountInfoPath and sysfs, as a run would give
// it at its start.
std::vector<DriveEntry> LoadDriveMap(const std::string &mountInfoPath,
                                     const std::string &sysfsRoot);

struct LinuxDriveState;

class LinuxDriveSource : public DriveSource
{
public:
    struct Options {
        std::string mountInfoPath = "/proc/self/mountinfo";
        std::string sysfsRoot = "/sys";
        std::string devRoot = "/dev";
        // The drive probe's executable. Unset: the one installed with the program, else the
        // program itself where `selfServesAsProbe` (see DriveProbe::Installed). Empty, or a
        // probe that cannot be started: no drive's own facts can be read, and the drives show
        // as not ready.
        std::optional<std::string> probeProgram;
        bool selfServesAsProbe = false; // the program's own executable can serve as its probe
        VolumeFactsReader
            readFacts; // instead of the probe and its statfs, on the caller's thread (tests)
    };

    LinuxDriveSource();
    LinuxDriveSource(const std::string &mountInfoPath, const std::string &sysfsRoot);
    explicit LinuxDriveSource(Options options);
    ~LinuxDriveSource() override;

    std::unique_ptr<FileSystemObject> CreateFileSystemObject() override;
    bool ResolvesAtOnce() const override;

    // The running drive probe's process id; -1 when none runs (tests).
    pid_t ProbePid() const;

private:
    std::shared_ptr<LinuxDriveState> m_state;
};
