// The drive port on Linux.
//
// Letters: C is the root filesystem. D to Z, then A and B, go to the other local and network
// filesystems in the order of their mount points, then to optical and removable disks that have
// no mounted filesystem (empty drives, or a medium nobody mounted), by kernel name; see
// BuildDriveMap for what counts. Pseudo and runtime filesystems (proc, sysfs, cgroup, devpts,
// tmpfs and ramfs wherever they are mounted, overlay, squashfs images, ...) never get a letter;
// "RAM Disc" is a filesystem on a RAM block device (zram, brd's ram0...).
//
// Building the map reads /proc/self/mountinfo and sysfs only. Only the drive a report asks for
// is queried, and each read asks again: statfs (the figures statvfs gives: f_bavail and f_blocks
// times f_frsize) for the sizes; for the serial, the 32-bit volume id of FAT, exFAT and NTFS from
// /dev/disk/by-uuid or the device's first sector, else f_fsid's two words XORed into 32 bits;
// shown as a signed 32-bit number. Each query checks that the mount point still holds the mount
// of the map, so a device that went away fails the step instead of reporting the filesystem
// underneath.
//
// Type: network filesystems are "Network"; otherwise the whole disk in sysfs decides (sr* or
// SCSI type 5: CD-ROM; zram/ram: RAM Disc; removable flag: Removable), then an iso9660 or udf
// filesystem is a CD-ROM, and everything else is a Hard Disk.
//
// A network filesystem that does not answer must not freeze the window: its queries run on a
// thread of their own (see TimedGather), and one that has not answered within the time limit
// (500 ms) fails; it is left to finish in the background, and until it does every further query
// on that mount fails at once, so at most one query per mount is ever outstanding. Local
// filesystems are queried on the calling thread.
#include "drive_source_linux.h"

#include "mountinfo_linux.h"
#include "posixio.h"
#include "sysfs_block_linux.h"
#include "timed_gather.h"
#include "volume_id.h"

#include <atomic>

namespace
{

constexpr size_t kMountInfoLimitBytes = 16 * 1024 * 1024;

std::vector<MountEntry> ReadMountTable(const std::string &path)
{
    const std::optional<std::string> text = posixio::readFile(path, kMountInfoLimitBytes);
    return text ? ParseMountInfo(*text) : std::vector<MountEntry>();
}

} // namespace

std::vector<DriveEntry> LoadDriveMap(const std::string &mountInfoPath, const std::string &sysfsRoot)
{
    return BuildDriveMap(ReadMountTable(mountInfoPath), ReadRemovableDisks(sysfsRoot));
}

// What the source and all its objects share; kept alive by queries still running.
struct LinuxDriveState {
    std::string mountInfoPath;
    std::string sysfsRoot;
    std::string devRoot;
    std::atomic<std::chrono::milliseconds::rep> networkTimeoutMs{500};
    VolumeProbe probe; // empty: the real queries
    TimedGather network; // the network queries in flight, one per mount at most
};

namespace
{

// A query on a network filesystem, on a thread of its own.
std::optional<VolumeFacts> QueryWithLimit(LinuxDriveState &state, const DriveEntry &drive)
{
    const VolumeRef ref{drive.mount.mountPoint, drive.mount.mountId};
    const std::string key = std::to_string(drive.mount.mountId) + '\n' + drive.mount.mountPoint +
                            '\n' + drive.mount.source;
    const auto facts = std::make_shared<std::optional<VolumeFacts>>();
    VolumeProbe probe = state.probe ? state.probe : VolumeProbe(&ProbeVolume);
    const auto deadline = TimedGather::Clock::now() +
                          std::chrono::milliseconds(state.networkTimeoutMs.load());
    const TimedGather::Outcome outcome =
        state.network.Run(key, [facts, probe = std::move(probe), ref] { *facts = probe(ref); },
                          deadline);
    if (outcome != TimedGather::Outcome::Done)
        return std::nullopt;
    return *facts;
}

class LinuxDrive : public DriveObject
{
public:
    LinuxDrive(std::shared_ptr<LinuxDriveState> state, DriveEntry drive)
        : m_state(std::move(state)), m_drive(std::move(drive))
    {
    }

    std::optional<int> DriveType() override
    {
        if (!m_drive.mounted || m_drive.network)
            return DriveTypeFor(m_drive, std::nullopt);
        return DriveTypeFor(m_drive, ReadDiskOf(m_state->sysfsRoot, m_drive.mount));
    }

    std::optional<int64_t> SerialNumber() override
    {
        if (!m_drive.mounted)
            return std::nullopt;
        std::optional<uint32_t> id;
        if (!m_drive.network && HasVolumeId(m_drive.mount.fsType)) {
            if (const auto name = KernelNameOf(m_state->sysfsRoot, m_drive.mount))
                id = VolumeIdOfDevice(m_state->devRoot, *name);
        }
        if (!id) {
            if (const std::optional<VolumeFacts> facts = Query())
                id = facts->fsid;
        }
        if (!id)
            return std::nullopt;
        return static_cast<int32_t>(*id);
    }

    std::optional<uint64_t> AvailableSpace() override
    {
        if (!m_drive.mounted)
            return std::nullopt;
        if (const std::optional<VolumeFacts> facts = Query())
            return facts->bytesAvailable;
        return std::nullopt;
    }

    std::optional<uint64_t> TotalSize() override
    {
        if (!m_drive.mounted)
            return std::nullopt;
        if (const std::optional<VolumeFacts> facts = Query())
            return facts->bytesTotal;
        return std::nullopt;
    }

    // Paths are the kernel's bytes; shown as they are.
    std::string Description() const override
    {
        if (!m_drive.mounted) {
            const std::string device = "/dev/" + m_drive.disk.name;
            return m_drive.disk.bytesSize == 0 ? device + ", no medium" : device + ", not mounted";
        }
        if (m_drive.mount.source.empty())
            return m_drive.mount.mountPoint;
        return m_drive.mount.mountPoint + " on " + m_drive.mount.source + " (" +
               m_drive.mount.fsType + ")";
    }

private:
    std::optional<VolumeFacts> Query()
    {
        if (m_drive.network)
            return QueryWithLimit(*m_state, m_drive);
        const VolumeRef ref{m_drive.mount.mountPoint, m_drive.mount.mountId};
        if (m_state->probe)
            return m_state->probe(ref);
        return ProbeVolume(ref);
    }

    std::shared_ptr<LinuxDriveState> m_state;
    DriveEntry m_drive;
};

// "D", "D:" or "D:\" in either case; 0 for anything else.
char LetterOf(std::string_view text)
{
    if (text.empty() || text.size() > 3)
        return 0;
    const char c = text[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
        return 0;
    if (text.size() >= 2 && text[1] != ':')
        return 0;
    if (text.size() == 3 && text[2] != '\\')
        return 0;
    return c >= 'a' ? static_cast<char>(c - ('a' - 'A')) : c;
}

class LinuxFileSystem : public FileSystemObject
{
public:
    explicit LinuxFileSystem(std::shared_ptr<LinuxDriveState> state) : m_state(std::move(state))
    {
    }

    std::optional<std::string> GetAbsolutePathName(const std::string &path) override
    {
        // Only drive paths ("D:\..."); there is no current folder per drive here.
        if (path.size() < 2 || !LetterOf(std::string_view(path).substr(0, 2)) ||
            (path.size() > 2 && path[2] != '\\'))
            return std::nullopt;
        return std::string(1, LetterOf(std::string_view(path).substr(0, 2))) + ":\\" +
               path.substr(std::min<size_t>(3, path.size()));
    }

    std::optional<std::string> GetDriveName(const std::string &path) override
    {
        if (path.size() < 2 || !LetterOf(std::string_view(path).substr(0, 2)))
            return std::string(); // a path without a drive has the empty drive name
        return std::string(1, LetterOf(std::string_view(path).substr(0, 2))) + ':';
    }

    std::unique_ptr<DriveObject> GetDrive(const std::string &driveName) override
    {
        const char letter = LetterOf(driveName);
        if (!letter)
            return nullptr;
        const std::vector<MountEntry> mounts = ReadMountTable(m_state->mountInfoPath);
        // Devices without a mounted filesystem come after every mounted one, so sysfs is only
        // scanned when the letter lies beyond the mounted drives.
        std::vector<DriveEntry> drives = BuildDriveMap(mounts, {});
        if (letter != 'C' && drives.size() < 26 && !Find(drives, letter))
            drives = BuildDriveMap(mounts, ReadRemovableDisks(m_state->sysfsRoot));
        if (const DriveEntry *drive = Find(drives, letter))
            return std::make_unique<LinuxDrive>(m_state, *drive);
        return nullptr;
    }

private:
    static const DriveEntry *Find(const std::vector<DriveEntry> &drives, char letter)
    {
        for (const DriveEntry &d : drives) {
            if (d.letter == letter)
                return &d;
        }
        return nullptr;
    }

    std::shared_ptr<LinuxDriveState> m_state;
};

} // namespace

LinuxDriveSource::LinuxDriveSource() : LinuxDriveSource(Options()) {}

namespace
{
LinuxDriveSource::Options WithPaths(const std::string &mountInfoPath, const std::string &sysfsRoot)
{
    LinuxDriveSource::Options options;
    options.mountInfoPath = mountInfoPath;
    options.sysfsRoot = sysfsRoot;
    return options;
}
} // namespace

LinuxDriveSource::LinuxDriveSource(const std::string &mountInfoPath, const std::string &sysfsRoot)
    : LinuxDriveSource(WithPaths(mountInfoPath, sysfsRoot))
{
}

LinuxDriveSource::LinuxDriveSource(Options options) : m_state(std::make_shared<LinuxDriveState>())
{
    m_state->mountInfoPath = std::move(options.mountInfoPath);
    m_state->sysfsRoot = std::move(options.sysfsRoot);
    m_state->devRoot = std::move(options.devRoot);
    m_state->networkTimeoutMs = options.networkTimeout.count();
    m_state->probe = std::move(options.probe);
}

LinuxDriveSource::~LinuxDriveSource() = default;

std::unique_ptr<FileSystemObject> LinuxDriveSource::CreateFileSystemObject()
{
    return std::make_unique<LinuxFileSystem>(m_state);
}

int LinuxDriveSource::PendingNetworkQueries() const
{
    return m_state->network.Pending();
}

void LinuxDriveSource::SetNetworkTimeout(std::chrono::milliseconds limit)
{
    m_state->networkTimeoutMs = limit.count();
}
