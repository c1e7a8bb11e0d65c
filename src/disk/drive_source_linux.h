#pragma once

#include "drive_map_linux.h"
#include "drive_source.h"
#include "volume_query_linux.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
        // The longest a report waits for its drive's filesystem, from the moment its
        // file-system object is made.
        std::chrono::milliseconds reportBudget{500};
        // The drive probe's executable. Unset: the one installed with the program (see
        // DriveProbe::Installed). Empty, or a probe that cannot be started: the queries run
        // on threads of the program.
        std::optional<std::string> probeProgram;
        VolumeProbe probe; // instead of the real statfs, on threads of the program (tests)
    };

    LinuxDriveSource();
    LinuxDriveSource(const std::string &mountInfoPath, const std::string &sysfsRoot);
    explicit LinuxDriveSource(Options options);
    ~LinuxDriveSource() override;

    std::unique_ptr<FileSystemObject> CreateFileSystemObject() override;

    // Queries still running: those past their report's budget, left to end in the background.
    int PendingQueries() const;
    // The budget of the reports that start from now on.
    void SetReportBudget(std::chrono::milliseconds budget);

private:
    std::shared_ptr<LinuxDriveState> m_state;
};
