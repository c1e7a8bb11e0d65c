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
// underneath. A drive object opens its local mount point once, at its first query, and keeps
// that descriptor until it is released (the end of the report), so the later queries are a
// statx of the place and an fstatfs of the descriptor, which pins the mount that was checked.
//
// Type: network filesystems are "Network"; otherwise the whole disk in sysfs decides (sr* or
// SCSI type 5: CD-ROM; zram/ram: RAM Disc; removable flag: Removable), then an iso9660 or udf
// filesystem is a CD-ROM, and everything else is a Hard Disk.
//
// A network filesystem that does not answer must not freeze the window: its queries run on a
// thread of their own, and one that has not answered within the time limit (500 ms) fails; it
// is left to finish in the background, and until it does every further query on that mount
// fails at once, so at most one query per mount is ever outstanding. Local filesystems are
// queried on the calling thread.
#include "drive_source_linux.h"

#include "volume_id.h"

#include <QFile>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{

constexpr size_t kMountInfoLimitBytes = 16 * 1024 * 1024;

class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

std::optional<std::string> ReadFile(const std::string &path, size_t limit)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return std::nullopt;
    std::string text;
    char buffer[16384];
    while (text.size() < limit) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

// A sysfs attribute: one short line. The kernel hands over a whole attribute (at most a page)
// in one read, so a read that does not fill the buffer is the end.
std::optional<std::string> ReadAttr(const std::string &path)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return std::nullopt;
    char buffer[4096];
    ssize_t n;
    do {
        n = ::read(fd.get(), buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return std::nullopt;
    std::string text(buffer, static_cast<size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

bool Exists(const std::string &path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

DevNumber ParseDev(const std::optional<std::string> &text)
{
    DevNumber dev;
    if (text) {
        unsigned major = 0, minor = 0;
        char tail = 0;
        if (std::sscanf(text->c_str(), "%u:%u%c", &major, &minor, &tail) == 2)
            dev = {major, minor};
    }
    return dev;
}

uint64_t ParseSectors(const std::optional<std::string> &text)
{
    if (!text)
        return 0;
    char *end = nullptr;
    errno = 0;
    const unsigned long long sectors = std::strtoull(text->c_str(), &end, 10);
    if (errno || end == text->c_str() || sectors > UINT64_MAX / 512)
        return 0;
    return sectors * 512; // sysfs counts 512-byte sectors whatever the device's own size
}

std::vector<std::string> ListDir(const std::string &path)
{
    std::vector<std::string> names;
    DIR *dir = ::opendir(path.c_str());
    if (!dir)
        return names;
    while (const dirent *e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    return names;
}

std::optional<std::string> LinkTarget(const std::string &path)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0)
        return std::nullopt;
    return std::string(target, static_cast<size_t>(n));
}

std::string BaseName(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads a whole disk's facts from its sysfs folder: only what its type needs, or everything.
// `removable` is the disk's removable flag when already read.
BlockDisk ReadDisk(const std::string &dir, const std::string &name, bool everything,
                   std::optional<std::string> removable = std::nullopt)
{
    BlockDisk disk;
    disk.name = name;
    if (!removable)
        removable = ReadAttr(dir + "/removable");
    disk.removable = removable == "1";
    // CD and DVD drives are removable; a fixed disk need not be asked.
    if (disk.removable || everything)
        disk.scsiRom = ReadAttr(dir + "/device/type") == "5";
    if (everything) {
        disk.dev = ParseDev(ReadAttr(dir + "/dev"));
        disk.bytesSize = ParseSectors(ReadAttr(dir + "/size"));
        for (const std::string &entry : ListDir(dir)) {
            if (entry.compare(0, disk.name.size(), disk.name) == 0 &&
                Exists(dir + '/' + entry + "/partition")) {
                disk.partitionNames.push_back(entry);
                disk.partitionDevs.push_back(ParseDev(ReadAttr(dir + '/' + entry + "/dev")));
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
        const auto target = LinkTarget(DevLink(sysfsRoot, m));
        if (target)
            return BaseName(*target);
        return std::nullopt;
    }
    if (m.source.rfind("/dev/mapper/", 0) == 0) {
        const std::string mapped = m.source.substr(12);
        for (const std::string &name : ListDir(sysfsRoot + "/block")) {
            if (name.rfind("dm-", 0) == 0 &&
                ReadAttr(sysfsRoot + "/block/" + name + "/dm/name") == mapped)
                return name;
        }
        return std::nullopt;
    }
    if (m.source.rfind("/dev/", 0) == 0 && m.source.find('/', 5) == std::string::npos)
        return m.source.substr(5);
    return std::nullopt;
}

} // namespace

namespace
{

// Whether the mount of `volume` is still the one at `path` (relative to `dirFd`; "" with
// AT_EMPTY_PATH for the descriptor itself). A kernel that cannot tell counts as yes.
bool HoldsMount(int dirFd, const char *path, int flags, const VolumeRef &volume)
{
    if (volume.mountId < 0)
        return true;
    struct statx sx;
    if (::statx(dirFd, path, flags | AT_STATX_DONT_SYNC, STATX_MNT_ID, &sx) != 0)
        return errno == ENOSYS;
    return !(sx.stx_mask & STATX_MNT_ID) || sx.stx_mnt_id == static_cast<uint64_t>(volume.mountId);
}

// O_PATH: no read permission needed, and the descriptor pins the mount it was opened on.
int OpenMountPoint(const VolumeRef &volume)
{
    return ::open(volume.mountPoint.c_str(), O_PATH | O_CLOEXEC);
}

std::optional<VolumeFacts> FactsOf(int mountFd)
{
    // statfs gives the figures statvfs would (it is what statvfs calls) and the filesystem id.
    struct statfs f;
    if (::fstatfs(mountFd, &f) != 0)
        return std::nullopt;
    const uint64_t unit =
        f.f_frsize ? static_cast<uint64_t>(f.f_frsize) : static_cast<uint64_t>(f.f_bsize);
    uint32_t words[2];
    static_assert(sizeof words == sizeof f.f_fsid);
    std::memcpy(words, &f.f_fsid, sizeof words);
    VolumeFacts facts;
    facts.bytesAvailable = static_cast<uint64_t>(f.f_bavail) * unit;
    facts.bytesTotal = static_cast<uint64_t>(f.f_blocks) * unit;
    facts.fsid = FoldFsid(words[0], words[1]);
    return facts;
}

} // namespace

std::optional<VolumeFacts> ProbeVolume(const VolumeRef &volume)
{
    Fd fd(OpenMountPoint(volume));
    if (fd.get() < 0 || !HoldsMount(fd.get(), "", AT_EMPTY_PATH, volume))
        return std::nullopt;
    return FactsOf(fd.get());
}

std::optional<uint32_t> ReadBootSectorVolumeId(const std::string &devicePath)
{
    Fd fd(::open(devicePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return std::nullopt;
    unsigned char sector[512];
    size_t got = 0;
    while (got < sizeof sector) {
        const ssize_t n =
            ::pread(fd.get(), sector + got, sizeof sector - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        got += static_cast<size_t>(n);
    }
    return VolumeIdFromBootSector(sector);
}

std::vector<BlockDisk> ReadRemovableDisks(const std::string &sysfsRoot)
{
    std::vector<BlockDisk> disks;
    const std::string block = sysfsRoot + "/block/";
    for (const std::string &name : ListDir(block)) {
        // Virtual disks are never removable: spare each its read.
        bool isVirtual = false;
        for (const char *prefix : {"loop", "ram", "zram", "dm-", "md", "nbd"})
            isVirtual = isVirtual || name.rfind(prefix, 0) == 0;
        const std::string dir = block + name;
        // CD and DVD drives say removable too; sr* is taken by name in case one does not.
        if (name.rfind("sr", 0) != 0 && (isVirtual || ReadAttr(dir + "/removable") != "1"))
            continue;
        disks.push_back(ReadDisk(dir, name, true));
    }
    return disks;
}

std::optional<BlockDisk> ReadDiskOf(const std::string &sysfsRoot, const MountEntry &mount)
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
        link = sysfsRoot + "/class/block/" + *name;
    }
    const std::optional<std::string> target = LinkTarget(link);
    if (!target)
        return std::nullopt;
    // Every whole disk has a removable flag and no partition has one, so the flag's read also
    // tells which of the two the device is.
    if (std::optional<std::string> removable = ReadAttr(link + "/removable"))
        return ReadDisk(link, BaseName(*target), false, std::move(removable));
    const size_t slash = target->rfind('/');
    if (slash == std::string::npos)
        return std::nullopt;
    return ReadDisk(link + "/..", BaseName(target->substr(0, slash)), false);
}

std::vector<DriveEntry> LoadDriveMap(const std::string &mountInfoPath, const std::string &sysfsRoot)
{
    const std::optional<std::string> text = ReadFile(mountInfoPath, kMountInfoLimitBytes);
    const std::vector<MountEntry> mounts = text ? ParseMountInfo(*text) : std::vector<MountEntry>();
    return BuildDriveMap(mounts, ReadRemovableDisks(sysfsRoot));
}

// What the source and all its objects share; kept alive by queries still running.
struct LinuxDriveState {
    std::string mountInfoPath;
    std::string sysfsRoot;
    std::string devRoot;
    std::chrono::milliseconds networkTimeout{500};
    VolumeProbe probe; // empty: the real queries

    // The network queries in flight, one per mount at most.
    struct Gate {
        std::mutex mutex;
        std::condition_variable finished;
        std::unordered_set<std::string> busy;
        int pending = 0;
    };
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
};

namespace
{

struct Slot {
    bool done = false;
    std::optional<VolumeFacts> facts;
};

// A query on a network filesystem, on a thread of its own.
std::optional<VolumeFacts> QueryWithLimit(const LinuxDriveState &state, const DriveEntry &drive)
{
    const VolumeRef ref{drive.mount.mountPoint, drive.mount.mountId};
    const std::shared_ptr<LinuxDriveState::Gate> gate = state.gate;
    const std::string key = std::to_string(drive.mount.mountId) + '\n' + drive.mount.mountPoint +
                            '\n' + drive.mount.source;
    const auto slot = std::make_shared<Slot>();
    {
        std::lock_guard lock(gate->mutex);
        if (!gate->busy.insert(key).second)
            return std::nullopt; // the last query on this mount has not answered yet
        ++gate->pending;
    }
    try {
        VolumeProbe probe = state.probe ? state.probe : VolumeProbe(&ProbeVolume);
        std::thread([gate, slot, key, probe = std::move(probe), ref] {
            std::optional<VolumeFacts> facts;
            try {
                facts = probe(ref);
            } catch (...) {
            }
            {
                std::lock_guard lock(gate->mutex);
                slot->facts = facts;
                slot->done = true;
                gate->busy.erase(key);
                --gate->pending;
            }
            gate->finished.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        std::lock_guard lock(gate->mutex);
        gate->busy.erase(key);
        --gate->pending;
        return std::nullopt;
    }
    std::unique_lock lock(gate->mutex);
    if (!gate->finished.wait_for(lock, state.networkTimeout, [&] { return slot->done; }))
        return std::nullopt;
    return slot->facts;
}

class LinuxDrive : public DriveObject
{
public:
    LinuxDrive(std::shared_ptr<const LinuxDriveState> state, DriveEntry drive)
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
        if (!m_drive.network && HasVolumeId(m_drive.mount.fsType))
            id = VolumeIdOfDevice();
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

    QString Description() const override
    {
        if (!m_drive.mounted) {
            const QString device =
                QStringLiteral("/dev/") + QFile::decodeName(m_drive.disk.name.c_str());
            return m_drive.disk.bytesSize == 0 ? device + QStringLiteral(", no medium")
                                               : device + QStringLiteral(", not mounted");
        }
        const QString place = QFile::decodeName(m_drive.mount.mountPoint.c_str());
        if (m_drive.mount.source.empty())
            return place;
        return QStringLiteral("%1 on %2 (%3)")
            .arg(place, QFile::decodeName(m_drive.mount.source.c_str()),
                 QFile::decodeName(m_drive.mount.fsType.c_str()));
    }

private:
    std::optional<VolumeFacts> Query()
    {
        if (m_drive.network)
            return QueryWithLimit(*m_state, m_drive);
        const VolumeRef ref{m_drive.mount.mountPoint, m_drive.mount.mountId};
        if (m_state->probe)
            return m_state->probe(ref);
        // The first query opens the mount point and checks what it opened; later ones check
        // that the place still holds that mount, so a device gone since fails them too.
        if (m_mountFd.get() < 0) {
            Fd fd(OpenMountPoint(ref));
            if (fd.get() < 0 || !HoldsMount(fd.get(), "", AT_EMPTY_PATH, ref))
                return std::nullopt;
            m_mountFd.reset(fd.release());
        } else if (!HoldsMount(AT_FDCWD, ref.mountPoint.c_str(), AT_NO_AUTOMOUNT, ref)) {
            return std::nullopt;
        }
        return FactsOf(m_mountFd.get());
    }

    // The id as /dev/disk/by-uuid names it, else as the first sector holds it.
    std::optional<uint32_t> VolumeIdOfDevice() const
    {
        const std::optional<std::string> name = KernelNameOf(m_state->sysfsRoot, m_drive.mount);
        if (!name)
            return std::nullopt;
        const std::string byUuid = m_state->devRoot + "/disk/by-uuid/";
        for (const std::string &uuid : ListDir(byUuid)) {
            char target[PATH_MAX];
            const ssize_t n = ::readlink((byUuid + uuid).c_str(), target, sizeof target - 1);
            if (n <= 0)
                continue;
            target[n] = '\0';
            if (BaseName(target) == *name) {
                if (const std::optional<uint32_t> id = VolumeIdFromUuidText(uuid))
                    return id;
            }
        }
        return ReadBootSectorVolumeId(m_state->devRoot + '/' + *name);
    }

    std::shared_ptr<const LinuxDriveState> m_state;
    DriveEntry m_drive;
    Fd m_mountFd{-1}; // the mount point, open from this drive's first local query to its end
};

// "D", "D:" or "D:\" in either case; 0 for anything else.
char LetterOf(const QString &text)
{
    if (text.isEmpty() || text.size() > 3)
        return 0;
    const char16_t c = text.at(0).unicode();
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
        return 0;
    if (text.size() >= 2 && text.at(1) != QLatin1Char(':'))
        return 0;
    if (text.size() == 3 && text.at(2) != QLatin1Char('\\'))
        return 0;
    return static_cast<char>(c >= u'a' ? c - (u'a' - u'A') : c);
}

class LinuxFileSystem : public FileSystemObject
{
public:
    explicit LinuxFileSystem(std::shared_ptr<const LinuxDriveState> state)
        : m_state(std::move(state))
    {
    }

    std::optional<QString> GetAbsolutePathName(const QString &path) override
    {
        // Only drive paths ("D:\..."); there is no current folder per drive here.
        if (path.size() < 2 || !LetterOf(path.left(2)) ||
            (path.size() > 2 && path.at(2) != QLatin1Char('\\')))
            return std::nullopt;
        return QString(QLatin1Char(LetterOf(path.left(2)))) + QStringLiteral(":\\") + path.mid(3);
    }

    std::optional<QString> GetDriveName(const QString &path) override
    {
        if (path.size() < 2 || !LetterOf(path.left(2)))
            return QString(); // a path without a drive has the empty drive name
        return QString(QLatin1Char(LetterOf(path.left(2)))) + QLatin1Char(':');
    }

    std::unique_ptr<DriveObject> GetDrive(const QString &driveName) override
    {
        const char letter = LetterOf(driveName);
        if (!letter)
            return nullptr;
        const std::optional<std::string> text =
            ReadFile(m_state->mountInfoPath, kMountInfoLimitBytes);
        const std::vector<MountEntry> mounts =
            text ? ParseMountInfo(*text) : std::vector<MountEntry>();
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

    std::shared_ptr<const LinuxDriveState> m_state;
};

} // namespace

LinuxDriveSource::LinuxDriveSource() : LinuxDriveSource(Options()) {}

namespace
{
LinuxDriveSource::Options WithPaths(const QString &mountInfoPath, const QString &sysfsRoot)
{
    LinuxDriveSource::Options options;
    options.mountInfoPath = mountInfoPath;
    options.sysfsRoot = sysfsRoot;
    return options;
}
} // namespace

LinuxDriveSource::LinuxDriveSource(const QString &mountInfoPath, const QString &sysfsRoot)
    : LinuxDriveSource(WithPaths(mountInfoPath, sysfsRoot))
{
}

LinuxDriveSource::LinuxDriveSource(Options options) : m_state(std::make_shared<LinuxDriveState>())
{
    m_state->mountInfoPath = QFile::encodeName(options.mountInfoPath).toStdString();
    m_state->sysfsRoot = QFile::encodeName(options.sysfsRoot).toStdString();
    m_state->devRoot = QFile::encodeName(options.devRoot).toStdString();
    m_state->networkTimeout = options.networkTimeout;
    m_state->probe = std::move(options.probe);
}

LinuxDriveSource::~LinuxDriveSource() = default;

std::unique_ptr<FileSystemObject> LinuxDriveSource::CreateFileSystemObject()
{
    return std::make_unique<LinuxFileSystem>(m_state);
}

int LinuxDriveSource::PendingNetworkQueries() const
{
    std::lock_guard lock(m_state->gate->mutex);
    return m_state->gate->pending;
}
