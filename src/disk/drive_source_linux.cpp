// The drive port on Linux.
//
// Letters: C is the root filesystem. D to Z, then A and B, go to the other local and network
// filesystems in the order of their mount points, then to optical and removable disks that have
// no mounted filesystem (empty drives, or a medium nobody mounted), by kernel name; see
// OrderDrives for what counts. Pseudo and runtime filesystems (proc, sysfs, cgroup, devpts,
// tmpfs and ramfs wherever they are mounted, overlay, squashfs images, ...) never get a letter;
// "RAM Disc" is a filesystem on a RAM block device (zram, brd's ram0...). A letter stays with
// its drive for the whole run (see DriveLetters): a drive that goes away leaves its letter
// reading "not found", and a new drive takes the first free letter.
//
// Resolving a letter reads /proc/self/mountinfo and sysfs only, on the calling thread; so does
// the type. Both are read again only when they changed: the mount table says so through poll,
// sysfs through the kernel's block device events. Only the drive a report asks for is queried, all
// at once: statfs (the figures statvfs gives: f_bavail and f_blocks times f_frsize) for the sizes;
// for the serial, the 32-bit volume id of FAT, exFAT and NTFS from /dev/disk/by-uuid or the
// device's first sector, else f_fsid's two words XORed into 32 bits; shown as a signed 32-bit
// number. The query checks that the mount point still holds the mount of the map, so a device that
// went away fails the step instead of reporting the filesystem underneath.
//
// Type: network filesystems are "Network"; otherwise the whole disk in sysfs decides (sr* or
// SCSI type 5: CD-ROM; zram/ram: RAM Disc; removable flag: Removable), then an iso9660 or udf
// filesystem is a CD-ROM, and everything else is a Hard Disk.
//
// No filesystem may hold the program, whatever its kind: a local disk that stopped answering, a
// FUSE daemon that hangs, a share behind a dead link. A drive's own facts (serial, sizes) are
// asked of its filesystem in the drive probe process (DriveProbe), in one query at the first
// of them, so a query that never returns keeps the probe, not the program, from ending. The
// letter map and the type come from /proc and sysfs, which never wait for a filesystem, so a
// window resolves the letter on its own thread and waits there for the probe's answer a short
// while (FactsReady); an answer that takes longer is waited for on a thread of the report's own
// (DriveReports), as long as it takes.
#include "drive_source_linux.h"

#include "block_events_linux.h"
#include "drive_probe_linux.h"
#include "mountinfo_linux.h"
#include "posixio.h"
#include "sysfs_block_linux.h"
#include "volume_id.h"

#include <map>
#include <mutex>
#include <tuple>

#include <linux/magic.h>
#include <poll.h>
#include <sys/statfs.h>

namespace
{

constexpr size_t kMountInfoLimitBytes = 16 * 1024 * 1024;

std::vector<MountEntry> ReadMountTable(const std::string &path)
{
    const std::optional<std::string> text = posixio::readFile(path, kMountInfoLimitBytes);
    return text ? ParseMountInfo(*text) : std::vector<MountEntry>();
}

// The mount table, read again only when it changed: the kernel's mount tables in /proc say so
// through poll (POLLPRI), so a report a second does not re-read an unchanged one. Any other
// file is read at each report.
class MountTable
{
public:
    explicit MountTable(std::string path) : m_path(std::move(path)) {}

    const std::vector<MountEntry> &Current()
    {
        if (!m_fd) {
            m_fd = posixio::openFile(m_path, O_RDONLY);
            struct statfs f;
            m_watched = m_fd && ::fstatfs(m_fd.get(), &f) == 0 && f.f_type == PROC_SUPER_MAGIC;
            if (!m_watched)
                m_fd.reset();
        }
        if (!m_watched) {
            m_entries = ReadMountTable(m_path);
            ++m_reads;
            return m_entries;
        }
        if (m_read) {
            pollfd changed{m_fd.get(), POLLPRI, 0};
            if (::poll(&changed, 1, 0) == 0)
                return m_entries;
        }
        // Asked before the read, so a change during it is seen by the next report.
        const std::optional<std::string> text = posixio::readAll(m_fd.get(), kMountInfoLimitBytes);
        m_entries = text ? ParseMountInfo(*text) : std::vector<MountEntry>();
        m_read = text.has_value();
        ++m_reads;
        return m_entries;
    }

    // Counts the reads: the same count, the same table.
    uint64_t Reads() const { return m_reads; }

private:
    std::string m_path;
    posixio::Fd m_fd;
    bool m_watched = false;
    bool m_read = false;
    uint64_t m_reads = 0;
    std::vector<MountEntry> m_entries;
};

// What the letters and types need from sysfs, read again only when the kernel says a block
// device came, went or changed (see BlockEvents); where it cannot say, at each report. A removable
// disk's size, which tells whether it holds a medium and can change without an event, is read at
// each report all the same.
class SysfsDisks
{
public:
    explicit SysfsDisks(std::string root) : m_root(std::move(root)), m_events(m_root) {}

    // Called first in each report, before the others.
    const std::vector<BlockDisk> &Removable()
    {
        // The event of a device that goes comes just before its folder goes: the report after
        // an event reads everything once more.
        if (m_events.Changed())
            m_freshReads = 2;
        if (m_freshReads > 0) {
            --m_freshReads;
            m_removable = ReadRemovableDisks(m_root);
            m_disksOf.clear();
            ++m_changes;
            return m_removable;
        }
        for (BlockDisk &disk : m_removable) {
            const uint64_t size = ParseSectorCount(
                posixio::readAttribute(AT_FDCWD, m_root + "/block/" + disk.name + "/size")
                    .value_or(""));
            if (size != disk.bytesSize)
                ++m_changes;
            disk.bytesSize = size;
        }
        return m_removable;
    }

    // Counts the reads that may have found something new: the same count, the same disks.
    uint64_t Changes() const { return m_changes; }

    // ReadDiskOf, from what the last read found for the same device.
    std::optional<BlockDisk> DiskOf(const MountEntry &mount, std::string &kernelName)
    {
        const Key key{mount.devMajor, mount.devMinor,
                      mount.devMajor ? std::string() : mount.source};
        auto known = m_disksOf.find(key);
        if (known == m_disksOf.end()) {
            Found found;
            found.disk = ReadDiskOf(m_root, mount, &found.kernelName);
            known = m_disksOf.emplace(key, std::move(found)).first;
        }
        kernelName = known->second.kernelName;
        return known->second.disk;
    }

private:
    // A mount's device number, or its source where the number is an anonymous one.
    using Key = std::tuple<unsigned, unsigned, std::string>;
    struct Found {
        std::optional<BlockDisk> disk;
        std::string kernelName;
    };

    std::string m_root;
    BlockEvents m_events;
    int m_freshReads = 0;
    uint64_t m_changes = 0;
    std::vector<BlockDisk> m_removable;
    std::map<Key, Found> m_disksOf;
};

} // namespace

std::vector<DriveEntry> LoadDriveMap(const std::string &mountInfoPath, const std::string &sysfsRoot)
{
    return BuildDriveMap(ReadMountTable(mountInfoPath), ReadRemovableDisks(sysfsRoot));
}

// What the source and all its objects share; kept alive by queries still running.
struct LinuxDriveState {
    std::string devRoot;
    VolumeFactsReader readFacts;        // empty: the real statfs, in the probe
    std::shared_ptr<DriveProbe> helper; // null: no probe to be had

    std::mutex lettersMutex; // for the five below
    std::unique_ptr<MountTable> mounts;
    std::unique_ptr<SysfsDisks> disks;
    DriveLetters letters; // the letters of this run
    // The drives with their letters, and the reads of the mount table and sysfs they came from.
    std::vector<DriveEntry> lettered;
    std::optional<std::pair<uint64_t, uint64_t>> letteredFrom;
};

namespace
{

// One drive as a report found it: the map's entry and its type, and the facts its filesystem
// gives, asked for at the first of them.
class LinuxDrive : public DriveObject
{
public:
    LinuxDrive(std::shared_ptr<LinuxDriveState> state, DriveEntry drive, DriveTypeCode type,
               std::optional<VolumeQuery> query)
        : m_state(std::move(state)), m_drive(std::move(drive)), m_type(type),
          m_query(std::move(query))
    {
    }

    std::optional<DriveTypeCode> DriveType() override { return m_type; }

    std::optional<int64_t> SerialNumber() override
    {
        const std::optional<VolumeAnswer> &answer = Answer();
        if (!answer)
            return std::nullopt;
        std::optional<uint32_t> id = answer->volumeId;
        if (!id && answer->facts)
            id = answer->facts->fsid;
        if (!id)
            return std::nullopt;
        return static_cast<int32_t>(*id);
    }

    std::optional<double> AvailableSpace() override
    {
        const std::optional<VolumeAnswer> &answer = Answer();
        if (!answer || !answer->facts)
            return std::nullopt;
        return answer->facts->bytesAvailable();
    }

    std::optional<double> TotalSize() override
    {
        const std::optional<VolumeAnswer> &answer = Answer();
        if (!answer || !answer->facts)
            return std::nullopt;
        return answer->facts->bytesTotal();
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

    // The probe's answer waited for until `until`; a test's stand-in cannot be.
    bool FactsReady(std::chrono::steady_clock::time_point until) override
    {
        if (m_asked)
            return true;
        if (!m_query || !m_state->helper || m_state->readFacts)
            return !m_query || (!m_state->helper && !m_state->readFacts);
        if (!m_pending)
            m_pending = m_state->helper->Send(*m_query);
        if (m_pending &&
            m_state->helper->Receive(*m_pending, m_answer, until) == DriveProbe::Outcome::NotYet)
            return false;
        m_pending.reset();
        m_asked = true;
        return true;
    }

private:
    // The one query of this drive object, made at the first fact asked (or by FactsReady);
    // nothing for a drive without a mounted filesystem, or when the probe could not answer.
    const std::optional<VolumeAnswer> &Answer()
    {
        if (m_asked)
            return m_answer;
        m_asked = true;
        if (!m_query)
            return m_answer;
        if (m_state->readFacts) {
            m_answer = AnswerVolumeQuery(*m_query, m_state->readFacts);
        } else if (m_state->helper) {
            if (!m_pending)
                m_pending = m_state->helper->Send(*m_query);
            if (m_pending)
                m_state->helper->Receive(*m_pending, m_answer);
            m_pending.reset();
        }
        return m_answer;
    }

    std::shared_ptr<LinuxDriveState> m_state;
    DriveEntry m_drive;
    DriveTypeCode m_type;
    std::optional<VolumeQuery> m_query;
    std::optional<DriveProbe::Pending> m_pending; // a query sent, its answer not yet read
    bool m_asked = false;
    std::optional<VolumeAnswer> m_answer;
};

// The query of a mounted drive's filesystem. `kernelName`: the device under a local filesystem,
// empty when there is none.
VolumeQuery QueryOf(const LinuxDriveState &state, const DriveEntry &drive,
                    const std::string &kernelName)
{
    VolumeQuery query;
    query.volume = {drive.mount.mountPoint, drive.mount.mountId};
    query.devRoot = state.devRoot;
    if (!drive.network && HasVolumeId(drive.mount.fsType))
        query.kernelName = kernelName;
    return query;
}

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
    explicit LinuxFileSystem(std::shared_ptr<LinuxDriveState> state) : m_state(std::move(state)) {}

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
        // Every report sees every drive, so the letters follow what came and went.
        std::lock_guard lock(m_state->lettersMutex);
        const std::vector<MountEntry> &mounts = m_state->mounts->Current();
        const std::vector<BlockDisk> &disks = m_state->disks->Removable();
        // Nothing read anew: the letters stand as they were given.
        const std::pair from{m_state->mounts->Reads(), m_state->disks->Changes()};
        if (m_state->letteredFrom != from) {
            m_state->lettered = m_state->letters.Assign(OrderDrives(mounts, disks));
            m_state->letteredFrom = from;
        }
        for (const DriveEntry &found : m_state->lettered) {
            if (found.letter != letter)
                continue;
            DriveEntry drive = found;
            if (!drive.mounted)
                return std::make_unique<LinuxDrive>(
                    m_state, drive, DriveTypeFor(drive, std::nullopt), std::nullopt);
            // The sysfs read that finds the disk also names the device the query reads.
            std::string kernelName;
            const DriveTypeCode type = DriveTypeFor(
                drive,
                drive.network ? std::nullopt : m_state->disks->DiskOf(drive.mount, kernelName));
            VolumeQuery query = QueryOf(*m_state, drive, kernelName);
            return std::make_unique<LinuxDrive>(m_state, std::move(drive), type, std::move(query));
        }
        return nullptr;
    }

private:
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
    m_state->mounts = std::make_unique<MountTable>(std::move(options.mountInfoPath));
    m_state->disks = std::make_unique<SysfsDisks>(std::move(options.sysfsRoot));
    m_state->devRoot = std::move(options.devRoot);
    m_state->readFacts = std::move(options.readFacts);
    if (!m_state->readFacts) {
        const std::string program = options.probeProgram
                                        ? *options.probeProgram
                                        : DriveProbe::Installed(options.selfServesAsProbe);
        if (!program.empty())
            m_state->helper = std::make_shared<DriveProbe>(program);
    }
}

LinuxDriveSource::~LinuxDriveSource() = default;

std::unique_ptr<FileSystemObject> LinuxDriveSource::CreateFileSystemObject()
{
    return std::make_unique<LinuxFileSystem>(m_state);
}

bool LinuxDriveSource::ResolvesAtOnce() const
{
    return true; // the letters and the types come from /proc and sysfs
}

pid_t LinuxDriveSource::ProbePid() const
{
    return m_state->helper ? m_state->helper->Pid() : -1;
}
