#pragma once

#include "drive_map_linux.h"
#include "drive_source.h"
#include "volume_probe_linux.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The drive port on the running Linux host: letters from the mount table (see BuildDriveMap),
// facts from sysfs and from the one filesystem a report asks about.

// Queries the filesystem mounted at a place. May block (a network filesystem), may fail.
using VolumeProbe = std::function<std::optional<VolumeFacts>(const VolumeRef &)>;

// The whole letter map, from the mount table at mountInfoPath and sysfs.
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
        // A query on a network filesystem that has not answered by then fails.
        std::chrono::milliseconds networkTimeout{500};
        VolumeProbe probe; // instead of the real queries, local and network alike
    };

    LinuxDriveSource();
    LinuxDriveSource(const std::string &mountInfoPath, const std::string &sysfsRoot);
    explicit LinuxDriveSource(Options options);
    ~LinuxDriveSource() override;

    std::unique_ptr<FileSystemObject> CreateFileSystemObject() override;

    // Network queries still running: those past their time limit, left to end in the background.
    int PendingNetworkQueries() const;
    // The time limit for the queries made from now on.
    void SetNetworkTimeout(std::chrono::milliseconds limit);

private:
    std::shared_ptr<LinuxDriveState> m_state;
};
