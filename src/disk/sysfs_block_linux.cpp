#include "sysfs_block_linux.h"

#include "posixio.h"
#include "whole_number.h"

#include <unistd.h>

namespace
{

std::optional<std::string> Attribute(const std::string &path)
{
    return posixio::readAttribute(AT_FDCWD, path);
}

bool Exists(const std::string &path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

std::vector<std::string> List(const std::string &path)
{
    return posixio::listDirectory(path).value_or(std::vector<std::string>());
}

// Reads a whole disk's facts from its sysfs folder: only what its type needs, or everything.
// `removable` is the disk's removable flag when already read.
BlockDisk ReadDisk(const std::string &dir, const std::string &name, bool everything,
                   std::optional<std::string> removable = std::nullopt)
{
    BlockDisk disk;
    disk.name = name;
    if (!removable)
        removable = Attribute(dir + "/removable");
    disk.removable = removable == "1";
    // CD and DVD drives are removable; a fixed disk need not be asked.
    if (disk.removable || everything)
        disk.scsiRom = Attribute(dir + "/device/type") == "5";
    if (everything) {
        disk.dev = ParseDevNumber(Attribute(dir + "/dev").value_or(""));
        disk.bytesSize = ParseSectorCount(Attribute(dir + "/size").value_or(""));
        for (const std::string &entry : List(dir)) {
            if (entry.compare(0, disk.name.size(), disk.name) == 0 &&
                Exists(dir + '/' + entry + "/partition")) {
                disk.partitionNames.push_back(entry);
                disk.partitionDevs.push_back(
                    ParseDevNumber(Attribute(dir + '/' + entry + "/dev").value_or("")));
            }
        }
    }
    return disk;
}

std::string DevLink(const std::string &sysfsRoot, const MountEntry &m)
{
    return sysfsRoot + "/dev/block/" + std::to_string(m.devMajor) + ':' +
           std::to_string(m.devMinor);
}

// The kernel name of the device a mounted local filesystem sits on ("sdb1", "dm-0").
std::optional<std::string> KernelNameOf(const std::string &sysfsRoot, const MountEntry &m)
{
    if (m.devMajor != 0) {
        if (const auto target = posixio::readLink(DevLink(sysfsRoot, m)))
            return posixio::baseName(*target);
        return std::nullopt;
    }
    if (m.source.starts_with("/dev/mapper/")) {
        const std::string mapped = m.source.substr(12);
        for (const std::string &name : List(sysfsRoot + "/block")) {
            if (name.starts_with("dm-") &&
                Attribute(sysfsRoot + "/block/" + name + "/dm/name") == mapped)
                return name;
        }
        return std::nullopt;
    }
    if (m.source.starts_with("/dev/") && m.source.find('/', 5) == std::string::npos)
        return m.source.substr(5);
    return std::nullopt;
}

} // namespace

DevNumber ParseDevNumber(std::string_view text)
{
    const size_t colon = text.find(':');
    DevNumber dev;
    if (colon == std::string_view::npos || !ParseWhole(text.substr(0, colon), dev.major) ||
        !ParseWhole(text.substr(colon + 1), dev.minor))
        return {};
    return dev;
}

uint64_t ParseSectorCount(std::string_view text)
{
    uint64_t sectors = 0;
    if (!ParseWhole(text, sectors) || sectors > UINT64_MAX / 512)
        return 0;
    return sectors * 512;
}

bool IsVirtualDiskName(std::string_view name)
{
    for (std::string_view prefix : {"loop", "ram", "zram", "dm-", "md", "nbd"}) {
        if (name.starts_with(prefix))
            return true;
    }
    return false;
}

std::vector<BlockDisk> ReadRemovableDisks(const std::string &sysfsRoot)
{
    std::vector<BlockDisk> disks;
    const std::string block = sysfsRoot + "/block/";
    for (const std::string &name : List(block)) {
        const std::string dir = block + name;
        // CD and DVD drives say removable too; sr* is taken by name in case one does not.
        // Virtual disks are never removable: spare each its read.
        if (!name.starts_with("sr") &&
            (IsVirtualDiskName(name) || Attribute(dir + "/removable") != "1"))
            continue;
        disks.push_back(ReadDisk(dir, name, true));
    }
    return disks;
}

std::optional<BlockDisk> ReadDiskOf(const std::string &sysfsRoot, const MountEntry &mount,
                                    std::string *kernelName)
{
    // Through the device's symlink, without resolving it: the kernel follows it, and "/.." from
    // a partition's folder is its disk's.
    std::string link;
    if (mount.devMajor != 0) {
        link = DevLink(sysfsRoot, mount);
    } else {
        const std::optional<std::string> name = KernelNameOf(sysfsRoot, mount);
        if (!name)
            return std::nullopt;
        if (kernelName)
            *kernelName = *name;
        link = sysfsRoot + "/class/block/" + *name;
    }
    const std::optional<std::string> target = posixio::readLink(link);
    if (!target)
        return std::nullopt;
    if (kernelName && mount.devMajor != 0)
        *kernelName = posixio::baseName(*target);
    // Every whole disk has a removable flag and no partition has one, so the flag's read also
    // tells which of the two the device is.
    if (std::optional<std::string> removable = Attribute(link + "/removable"))
        return ReadDisk(link, posixio::baseName(*target), false, std::move(removable));
    const size_t slash = target->rfind('/');
    if (slash == std::string::npos)
        return std::nullopt;
    return ReadDisk(link + "/..", posixio::baseName(target->substr(0, slash)), false);
}
