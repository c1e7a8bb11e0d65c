#pragma once

#include "mountinfo_linux.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the drive letters and types need from sysfs: the whole disks that are optical or
// removable, and the whole disk behind a mounted local filesystem. Only attribute files and
// links of sysfs are read, never a device or a mounted filesystem.

// A device's major and minor numbers.
struct DevNumber {
    unsigned major = 0;
    unsigned minor = 0;
    bool operator==(const DevNumber &) const = default;
};

// A whole disk as sysfs describes it (/sys/block/<name>).
struct BlockDisk {
    std::string name; // kernel name: "sda", "sr0", "zram0"
    DevNumber dev;
    std::vector<std::string> partitionNames; // "sda1", ...
    std::vector<DevNumber> partitionDevs;
    bool removable = false; // the disk's own "removable" flag
    bool scsiRom = false;   // SCSI peripheral type 5: a CD or DVD drive
    uint64_t bytesSize = 0; // 0 when the drive holds no medium
    bool operator==(const BlockDisk &) const = default;
};

// "8:17" as sysfs' dev attribute writes it; {0, 0} for anything else.
DevNumber ParseDevNumber(std::string_view text);

// A size attribute, which counts 512-byte sectors whatever the device's own sector size, in
// bytes; 0 for anything that is not a count, or one too large.
uint64_t ParseSectorCount(std::string_view text);

// Kernel names of virtual disks, which are never removable: loop, ram, zram, dm-, md, nbd.
bool IsVirtualDiskName(std::string_view name);

// Optical and removable whole disks under <sysfsRoot>/block.
std::vector<BlockDisk> ReadRemovableDisks(const std::string &sysfsRoot);

// The whole disk behind a mounted local filesystem, from <sysfsRoot>/dev/block/MAJ:MIN, or from
// the device named in the source when the mount shows an anonymous device number. The device's
// kernel name ("sdb1", "dm-0") goes to `kernelName` when one is given and found, so a caller
// that needs both reads sysfs once.
std::optional<BlockDisk> ReadDiskOf(const std::string &sysfsRoot, const MountEntry &mount,
                                    std::string *kernelName = nullptr);
