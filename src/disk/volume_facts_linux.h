#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What a report asks of a mounted filesystem itself: its sizes and filesystem id (statfs), and
// the volume id of the device it sits on. These are the calls that can block, for as long as
// the filesystem or the device takes to answer.

// What one query of a mounted filesystem learns. The sizes stay in blocks: their products with
// the block size can pass 64 bits.
struct VolumeFacts {
    uint64_t blocksAvailable = 0; // to an unprivileged user
    uint64_t blocks = 0;
    uint64_t blockBytes = 0;
    uint32_t fsid = 0; // the filesystem id, folded to 32 bits
    bool operator==(const VolumeFacts &) const = default;

    double bytesAvailable() const { return double(blocksAvailable) * double(blockBytes); }
    double bytesTotal() const { return double(blocks) * double(blockBytes); }
};

// The mount a query is about.
struct VolumeRef {
    std::string mountPoint;
    int mountId = -1; // the mount the place must still hold; -1 leaves that unchecked
    bool operator==(const VolumeRef &) const = default;
};

// The figures statfs gives: the blocks free to users and in all, in units of the fragment size
// (else the block size), and the filesystem id's two words folded.
VolumeFacts VolumeFactsOf(uint64_t blocksAvailable, uint64_t blocks, uint64_t fragmentSize,
                          uint64_t blockSize, uint32_t fsidLow, uint32_t fsidHigh);

// The real query: statfs on the mount point, which gives the figures statvfs gives and the
// filesystem id. It fails when the place no longer holds that mount (the device went away) or
// when a call fails.
std::optional<VolumeFacts> ReadVolumeFacts(const VolumeRef &volume);

// The volume id in the first sector of a device node, when it can be read.
std::optional<uint32_t> ReadBootSectorVolumeId(const std::string &devicePath);

// The volume id of `kernelName` ("sdb1") among the links of /dev/disk/by-uuid, given as (name,
// target) pairs: the first link to that device whose name has the form of such an id.
std::optional<uint32_t>
VolumeIdFromUuidLinks(const std::vector<std::pair<std::string, std::string>> &links,
                      const std::string &kernelName);

// The volume id of a device as <devRoot>/disk/by-uuid names it, else as its first sector holds
// it.
std::optional<uint32_t> VolumeIdOfDevice(const std::string &devRoot, const std::string &kernelName);
