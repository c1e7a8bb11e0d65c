#pragma once

#include "drive_map.h"
#include "drive_source.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The drive port on the running Linux host: letters from the mount table (see BuildDriveMap),
// facts from sysfs and from the one filesystem a report asks about.

// What one query of a mounted filesystem learns.
struct VolumeFacts {
    uint64_t bytesAvailable = 0; // to an unprivileged user
    uint64_t bytesTotal = 0;
    uint32_t fsid = 0; // the filesystem id, folded to 32 bits
    bool operator==(const VolumeFacts &) const = default;
};

// The mount a query is about.
struct VolumeRef {
    std::string mountPoint;
    int mountId = -1; // the mount the place must still hold; -1 leaves that unchecked
    bool operator==(const VolumeRef &) const = default;
};

// Queries the filesystem mounted at a place. May block (a network filesystem), may fail.
using VolumeProbe = std::function<std::optional<VolumeFacts>(const VolumeRef &)>;

// The real query: statfs on the mount point, which gives the figures statvfs gives and the
// filesystem id. It fails when the place no longer holds that mount (the device went away) or
// when a call fails. Network queries use it; a local drive makes the same query over the mount
// point it keeps open.
std::optional<VolumeFacts> ProbeVolume(const VolumeRef &volume);

// The volume id in the first sector of a device node, when it can be read.
std::optional<uint32_t> ReadBootSectorVolumeId(const std::string &devicePath);

// Optical and removable whole disks under <sysfsRoot>/block.
std::vector<BlockDisk> ReadRemovableDisks(const std::string &sysfsRoot);

// The whole disk behind a mounted local filesystem, from <sysfsRoot>/dev/block/MAJ:MIN, or from
// the device named in the source when the mount shows an anonymous device number.
std::optional<BlockDisk> ReadDiskOf(const std::string &sysfsRoot, const MountEntry &mount);

// The whole letter map, from the mount table at mountInfoPath and sysfs.
std::vector<DriveEntry> LoadDriveMap(const std::string &mountInfoPath,
                                     const std::string &sysfsRoot);

struct LinuxDriveState;

class LinuxDriveSource : public DriveSource
{
public:
    struct Options {
        QString mountInfoPath = QStringLiteral("/proc/self/mountinfo");
        QString sysfsRoot = QStringLiteral("/sys");
        QString devRoot = QStringLiteral("/dev");
        // A query on a network filesystem that has not answered by then fails.
        std::chrono::milliseconds networkTimeout{500};
        VolumeProbe probe; // instead of the real queries, local and network alike
    };

    LinuxDriveSource();
    LinuxDriveSource(const QString &mountInfoPath, const QString &sysfsRoot);
    explicit LinuxDriveSource(Options options);
    ~LinuxDriveSource() override;

    std::unique_ptr<FileSystemObject> CreateFileSystemObject() override;

    // Network queries still running: those past their time limit, left to end in the background.
    int PendingNetworkQueries() const;

private:
    std::shared_ptr<LinuxDriveState> m_state;
};
