#pragma once

#include "drive_source.h"
#include "mountinfo_linux.h"
#include "sysfs_block_linux.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The letter map: which filesystem or device each drive letter stands for. Built from the mount
// table and a few facts from sysfs, never from the mounted filesystems themselves.

bool IsOpticalDisk(const BlockDisk &disk);
bool IsRamDisk(const BlockDisk &disk);

enum class MountKind {
    System,  // pseudo and runtime filesystems: never a drive
    Local,   // a filesystem on a block device of this machine
    Network, // a filesystem served by another machine
};
MountKind ClassifyMount(const MountEntry &mount);

struct DriveEntry {
    char letter = 0;
    bool mounted = true;  // false: a device with no mounted filesystem (no medium, or none mounted)
    bool network = false; // queries may block: they run with a time limit
    MountEntry mount;     // when mounted. A stand-in root has mountId -1 and only its mountPoint.
    BlockDisk disk;       // when not mounted
    bool operator==(const DriveEntry &) const = default;
};

// The drives of the machine, in the order letters go to them; no letters yet. C, first, is the
// root filesystem, always (a stand-in "/" when the mount table has no root line). Then:
//  1. mounted filesystems, ordered by mount point (bytewise). Only local and network filesystems
//     count (see ClassifyMount); a local mount of a folder inside a filesystem (a bind mount,
//     root other than "/", except a btrfs subvolume) does not; a device already given a letter
//     (same major:minor, or the same ZFS pool) gets no second one, the first mount of it in the
//     mount table keeping the letter; a mount hidden under a later mount at the same place does
//     not count;
//  2. optical and removable disks from `disks` none of whose filesystems is mounted, by kernel
//     name. They report their type and are not ready.
std::vector<DriveEntry> OrderDrives(const std::vector<MountEntry> &mounts,
                                    const std::vector<BlockDisk> &disks);

// The letters of one run. C is the root's. The other drives take D to Z, then A and B: a drive
// keeps the letter it was given for as long as it is there (the same filesystem device or ZFS
// pool; a disk and the filesystems on it count as one drive, so a medium put in or mounted keeps
// the letter of its empty drive); a drive that went away frees its letter, which reads "not
// found" until a new drive takes it; new drives take the first free letters in the order of
// OrderDrives. Drives beyond the 26th get no letter until one is free.
class DriveLetters
{
public:
    // `drives` as OrderDrives gives them now; returns those with a letter, C first.
    std::vector<DriveEntry> Assign(std::vector<DriveEntry> drives);

private:
    struct Held {
        char letter;
        std::string identity;
        bool mounted;
        std::vector<DevNumber> devices;
    };
    std::vector<Held> m_held;
};

// The letters a run would give these drives at its start.
std::vector<DriveEntry> BuildDriveMap(const std::vector<MountEntry> &mounts,
                                      const std::vector<BlockDisk> &disks);

// The drive type code (see DriveTypeCode). `disk` is the whole disk behind a mounted local
// filesystem, when sysfs knows it.
DriveTypeCode DriveTypeFor(const DriveEntry &drive, const std::optional<BlockDisk> &disk);
