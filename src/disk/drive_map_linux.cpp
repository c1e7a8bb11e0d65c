#include "drive_map_linux.h"

#include "drive_source.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace
{

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool IsOneOf(std::string_view value, std::initializer_list<std::string_view> list)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool IsNetworkType(std::string_view type)
{
    if (IsOneOf(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "ncp", "afs", "coda",
                       "ceph", "9p", "lustre", "glusterfs", "orangefs", "pvfs2", "davfs"}))
        return true;
    if (!StartsWith(type, "fuse."))
        return false;
    const std::string_view sub = type.substr(5);
    return IsOneOf(sub, {"sshfs", "glusterfs", "rclone", "s3fs", "curlftpfs", "davfs2", "ceph-fuse",
                         "smbnetfs", "gcsfuse", "juicefs"});
}

// Filesystems on a real device that the mount table shows with an anonymous device number.
bool IsAnonymousLocalType(std::string_view type)
{
    return IsOneOf(type, {"btrfs", "zfs", "bcachefs", "fuseblk", "virtiofs"});
}

bool HasOption(std::string_view options, std::string_view wanted)
{
    size_t start = 0;
    while (start <= options.size()) {
        size_t comma = options.find(',', start);
        if (comma == std::string_view::npos)
            comma = options.size();
        if (options.substr(start, comma - start) == wanted)
            return true;
        start = comma + 1;
    }
    return false;
}

// True when the mount shows a whole filesystem, not a folder of one bound elsewhere.
bool IsWholeFilesystem(const MountEntry &m)
{
    if (m.root == "/")
        return true;
    return m.fsType == "btrfs" && HasOption(m.superOptions, "subvol=" + m.root);
}

uint64_t DevKey(DevNumber d)
{
    return (static_cast<uint64_t>(d.major) << 32) | d.minor;
}

// What one letter stands for: a device number, or a ZFS pool, whose datasets share its space.
class SeenDevices
{
public:
    explicit SeenDevices(size_t expected) { m_devs.reserve(expected); }
    // False when the mount's device was seen before.
    bool Insert(const MountEntry &m)
    {
        if (m.fsType == "zfs")
            return m_pools.insert(std::string_view(m.source).substr(0, m.source.find('/'))).second;
        return m_devs.insert(DevKey({m.devMajor, m.devMinor})).second;
    }

private:
    std::unordered_set<uint64_t> m_devs;
    std::unordered_set<std::string_view> m_pools;
};

std::string_view DevName(std::string_view source)
{
    return StartsWith(source, "/dev/") ? source.substr(5) : std::string_view();
}

} // namespace

bool IsOpticalDisk(const BlockDisk &disk)
{
    return disk.scsiRom || StartsWith(disk.name, "sr");
}

bool IsRamDisk(const BlockDisk &disk)
{
    // zram, and brd's ram0, ram1, ...
    return StartsWith(disk.name, "zram") ||
           (StartsWith(disk.name, "ram") && disk.name.size() > 3 &&
            disk.name.find_first_not_of("0123456789", 3) == std::string::npos);
}

MountKind ClassifyMount(const MountEntry &m)
{
    if (IsNetworkType(m.fsType))
        return MountKind::Network;
    if (m.fsType == "squashfs") // package and live-system images
        return MountKind::System;
    if (m.devMajor != 0)
        return MountKind::Local;
    if (IsAnonymousLocalType(m.fsType))
        return MountKind::Local;
    if (StartsWith(m.fsType, "fuse.") && StartsWith(m.source, "/dev/"))
        return MountKind::Local;
    return MountKind::System; // proc, sysfs, tmpfs, ramfs, devpts, cgroup, overlay, ...
}

namespace
{

// A mount is hidden when a later line mounts something at the same place.
std::vector<bool> HiddenMounts(const std::vector<MountEntry> &mounts)
{
    std::vector<bool> hidden(mounts.size(), false);
    std::unordered_set<std::string_view> later;
    later.reserve(mounts.size());
    for (size_t i = mounts.size(); i-- > 0;) {
        if (!later.insert(mounts[i].mountPoint).second)
            hidden[i] = true;
    }
    return hidden;
}

// The line of the root filesystem in force; mounts.size() when the table has none.
size_t RootIndex(const std::vector<MountEntry> &mounts, const std::vector<bool> &hidden)
{
    size_t rootIndex = mounts.size();
    for (size_t i = 0; i < mounts.size(); ++i) {
        if (mounts[i].mountPoint == "/" && !hidden[i])
            rootIndex = i;
    }
    return rootIndex;
}

DriveEntry MountedDrive(const MountEntry &m)
{
    DriveEntry d;
    d.mount = m;
    d.network = ClassifyMount(m) == MountKind::Network;
    return d;
}

// C: the root filesystem, or a stand-in "/" when the table has no root line.
DriveEntry RootDrive(const std::vector<MountEntry> &mounts, size_t rootIndex)
{
    DriveEntry root;
    if (rootIndex < mounts.size()) {
        root = MountedDrive(mounts[rootIndex]);
    } else {
        root.mount.mountId = -1;
        root.mount.mountPoint = "/";
    }
    root.letter = 'C';
    return root;
}

// The mounted filesystems that are drives besides the root, one per device, by mount point.
std::vector<const MountEntry *> DriveMounts(const std::vector<MountEntry> &mounts,
                                            const std::vector<bool> &hidden, size_t rootIndex)
{
    SeenDevices devices(mounts.size());
    if (rootIndex < mounts.size())
        devices.Insert(mounts[rootIndex]);

    std::vector<const MountEntry *> chosen;
    for (size_t i = 0; i < mounts.size(); ++i) {
        const MountEntry &m = mounts[i];
        if (i == rootIndex || hidden[i])
            continue;
        const MountKind kind = ClassifyMount(m);
        if (kind == MountKind::System || (kind == MountKind::Local && !IsWholeFilesystem(m)))
            continue;
        if (!devices.Insert(m))
            continue;
        chosen.push_back(&m);
    }
    std::sort(chosen.begin(), chosen.end(), [](const MountEntry *a, const MountEntry *b) {
        return a->mountPoint < b->mountPoint;
    });
    return chosen;
}

// The devices that have a mounted filesystem, by number and by the name in the source.
class MountedDevices
{
public:
    explicit MountedDevices(const std::vector<MountEntry> &mounts)
    {
        for (const MountEntry &m : mounts) {
            m_devs.insert(DevKey({m.devMajor, m.devMinor}));
            if (const std::string_view name = DevName(m.source); !name.empty())
                m_names.insert(name);
        }
    }

    // True when the disk itself or one of its partitions is mounted.
    bool Holds(const BlockDisk &disk) const
    {
        if (m_devs.count(DevKey(disk.dev)) || m_names.count(disk.name))
            return true;
        for (const DevNumber &p : disk.partitionDevs) {
            if (m_devs.count(DevKey(p)))
                return true;
        }
        for (const std::string &p : disk.partitionNames) {
            if (m_names.count(p))
                return true;
        }
        return false;
    }

private:
    std::unordered_set<uint64_t> m_devs;
    std::unordered_set<std::string_view> m_names;
};

// The optical and removable disks none of whose filesystems is mounted, by kernel name.
std::vector<const BlockDisk *> IdleDisks(const std::vector<MountEntry> &mounts,
                                         const std::vector<BlockDisk> &disks)
{
    std::vector<const BlockDisk *> idle;
    if (disks.empty())
        return idle;
    const MountedDevices mounted(mounts);
    for (const BlockDisk &disk : disks) {
        if ((IsOpticalDisk(disk) || disk.removable) && !mounted.Holds(disk))
            idle.push_back(&disk);
    }
    std::sort(idle.begin(), idle.end(),
              [](const BlockDisk *a, const BlockDisk *b) { return a->name < b->name; });
    return idle;
}

DriveEntry IdleDrive(const BlockDisk &disk)
{
    DriveEntry d;
    d.mounted = false;
    d.disk = disk;
    return d;
}

} // namespace

std::vector<DriveEntry> OrderDrives(const std::vector<MountEntry> &mounts,
                                    const std::vector<BlockDisk> &disks)
{
    const std::vector<bool> hidden = HiddenMounts(mounts);
    const size_t rootIndex = RootIndex(mounts, hidden);
    std::vector<DriveEntry> drives;
    drives.push_back(RootDrive(mounts, rootIndex));
    for (const MountEntry *m : DriveMounts(mounts, hidden, rootIndex))
        drives.push_back(MountedDrive(*m));
    for (const BlockDisk *disk : IdleDisks(mounts, disks))
        drives.push_back(IdleDrive(*disk));
    return drives;
}

std::vector<DriveEntry> BuildDriveMap(const std::vector<MountEntry> &mounts,
                                      const std::vector<BlockDisk> &disks)
{
    return DriveLetters().Assign(OrderDrives(mounts, disks));
}

namespace
{

constexpr std::string_view kLetters = "DEFGHIJKLMNOPQRSTUVWXYZAB";

// What stays the same about a drive while it is there: its filesystem's device number (or its
// ZFS pool), or the kernel name of a disk with nothing mounted.
std::string IdentityOf(const DriveEntry &d)
{
    if (!d.mounted)
        return "disk " + d.disk.name;
    if (d.mount.fsType == "zfs")
        return "zfs " + d.mount.source.substr(0, d.mount.source.find('/'));
    return "dev " + std::to_string(d.mount.devMajor) + ':' + std::to_string(d.mount.devMinor);
}

// The device numbers a drive stands on: a mounted filesystem's own, or an idle disk's and its
// partitions'.
std::vector<DevNumber> DevicesOf(const DriveEntry &d)
{
    if (d.mounted)
        return {DevNumber{d.mount.devMajor, d.mount.devMinor}};
    std::vector<DevNumber> devs = d.disk.partitionDevs;
    devs.push_back(d.disk.dev);
    return devs;
}

// A disk and a filesystem on it are one drive: a medium put in or taken out, or mounted or
// unmounted, keeps the drive's letter. Two filesystems, or two disks, are two drives.
bool SameDevice(bool heldMounted, const std::vector<DevNumber> &held, const DriveEntry &d)
{
    if (heldMounted == d.mounted)
        return false;
    const std::vector<DevNumber> devices = DevicesOf(d);
    for (const DevNumber &a : held) {
        for (const DevNumber &b : devices) {
            if (a == b && a != DevNumber{})
                return true;
        }
    }
    return false;
}

} // namespace

std::vector<DriveEntry> DriveLetters::Assign(std::vector<DriveEntry> drives)
{
    std::vector<DriveEntry> lettered;
    if (drives.empty())
        return lettered;
    drives.front().letter = 'C';
    lettered.push_back(std::move(drives.front()));

    // Identities are worked out only where a letter is at stake: all of them when letters are
    // held, else those of the drives that get one.
    std::vector<std::string> identities(drives.size());
    auto identity = [&](size_t i) -> const std::string & {
        if (identities[i].empty())
            identities[i] = IdentityOf(drives[i]);
        return identities[i];
    };
    std::vector<bool> placed(drives.size(), false);
    bool taken[kLetters.size()] = {};
    std::vector<Held> kept;
    auto give = [&](size_t i, char letter) {
        placed[i] = true;
        drives[i].letter = letter;
        taken[kLetters.find(letter)] = true;
        kept.push_back({letter, identity(i), drives[i].mounted, DevicesOf(drives[i])});
    };

    // Drives still there keep their letters.
    std::vector<const Held *> gone;
    for (const Held &h : m_held) {
        size_t i = 1;
        while (i < drives.size() && (placed[i] || identity(i) != h.identity))
            ++i;
        if (i == drives.size())
            gone.push_back(&h);
        else
            give(i, h.letter);
    }
    // A drive gone may live on as another form of itself: the disk of a filesystem unmounted,
    // or the filesystem of a disk mounted. Any other letter of a drive gone is free again.
    for (const Held *h : gone) {
        for (size_t i = 1; i < drives.size(); ++i) {
            if (!placed[i] && SameDevice(h->mounted, h->devices, drives[i])) {
                give(i, h->letter);
                break;
            }
        }
    }
    // New drives take the first free letters, in the order of the list.
    size_t free = 0;
    for (size_t i = 1; i < drives.size(); ++i) {
        if (placed[i])
            continue;
        while (free < kLetters.size() && taken[free])
            ++free;
        if (free == kLetters.size())
            break; // the others wait for a letter to come free
        give(i, kLetters[free]);
    }
    m_held = std::move(kept);

    for (size_t i = 1; i < drives.size(); ++i) {
        if (placed[i])
            lettered.push_back(std::move(drives[i]));
    }
    std::sort(lettered.begin() + 1, lettered.end(), [](const DriveEntry &a, const DriveEntry &b) {
        return kLetters.find(a.letter) < kLetters.find(b.letter);
    });
    return lettered;
}

DriveTypeCode DriveTypeFor(const DriveEntry &drive, const std::optional<BlockDisk> &disk)
{
    const BlockDisk *device = drive.mounted ? (disk ? &*disk : nullptr) : &drive.disk;
    if (drive.mounted && drive.network)
        return DriveTypeCode::Network;
    if (device) {
        if (IsOpticalDisk(*device))
            return DriveTypeCode::CdRom;
        if (IsRamDisk(*device))
            return DriveTypeCode::RamDisk;
        if (device->removable)
            return DriveTypeCode::Removable;
    }
    if (drive.mounted && (drive.mount.fsType == "iso9660" || drive.mount.fsType == "udf"))
        return DriveTypeCode::CdRom;
    return DriveTypeCode::Fixed;
}
