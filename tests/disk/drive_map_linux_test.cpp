/*
 * Checks how a Linux mount table and a list of block disks become lettered drives, and what is
 * then reported about them. The first tests feed fixture files or inline table text through the
 * parser and the map builder, and compare a one-line rendering of the drives. The DriveLetters
 * tests hand several tables in turn to one long-lived letter assignment, so the order of the calls
 * inside such a test is part of what it checks. The last tests go through LinuxDriveSource, first
 * with a callback answering the filesystem queries, then with the real probe program.
 */
#include "drive_map_linux.h"
#include "drive_report.h"
#include "drive_source_linux.h"
#include "fake_regional_format.h"
#include "run_tool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{

const std::string kFixtures = HOSTLENS_DISK_FIXTURES;

// A file that cannot be opened gives an empty string, not an error.
std::string Fixture(const std::string &name)
{
    std::ifstream in(kFixtures + '/' + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "C /", "G /dev/sr0 (idle)", ...
std::vector<std::string> Letters(const std::vector<DriveEntry> &drives)
{
    std::vector<std::string> out;
    for (const DriveEntry &d : drives) {
        std::string line(1, d.letter);
        line += ' ';
        // A drive that is not mounted has no mount point to show, so it is rendered by the name of
        // its disk.
        line += d.mounted ? d.mount.mountPoint : "/dev/" + d.disk.name + " (idle)";
        if (d.network)
            line += " (network)";
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> MapOf(const std::string &mountinfo, const std::string &sysfs = "")
{
    return Letters(LoadDriveMap(kFixtures + '/' + mountinfo, kFixtures + '/' + sysfs));
}

// Passes no disks, so only lines of the table can become drives here, never an idle device.
std::vector<std::string> MapOfText(const std::string &text)
{
    return Letters(BuildDriveMap(ParseMountInfo(text), {}));
}

// The mounted drives follow the root in the order of their mount points. The DVD drive has no
// mount, so it can only come from the sysfs folder, and it is lettered after the mounted ones.
TEST(DriveMap, DesktopWithUsbStickAndEmptyDvdDrive)
{
    EXPECT_EQ(MapOf("debian12-desktop.mountinfo", "sysfs-desktop"),
              (std::vector<std::string>{"C /", "D /boot/efi", "E /home",
                                        "F /media/anna/KINGSTON 16", "G /dev/sr0 (idle)"}));
}

// Shares and local filesystems are lettered in one sequence by mount point, which is why the local
// /srv comes after the four network drives.
TEST(DriveMap, ServerWithNetworkSharesAndBindMounts)
{
    // /var/www binds a folder of /srv; /data/public is a second mount of the /mnt/share share,
    // listed later; /mnt/boot-copy mounts /dev/sda1 a second time.
    EXPECT_EQ(MapOf("debian12-server.mountinfo", "sysfs-server"),
              (std::vector<std::string>{"C /", "D /boot", "E /home/alice (network)",
                                        "F /mnt/backup (network)", "G /mnt/remote (network)",
                                        "H /mnt/share (network)", "I /srv"}));
}

TEST(DriveMap, ContainersAndThisKindOfVmHaveOnlyTheirRoot)
{
    EXPECT_EQ(MapOf("docker-container.mountinfo"), std::vector<std::string>{"C /"});
    EXPECT_EQ(MapOf("firecracker-vm.mountinfo"), std::vector<std::string>{"C /"});
}

// Reversing the lines puts mounts ahead of the root they hang from. This holds for a table without
// stacked mounts; where two lines share a mount point, the later one wins, as RootRules shows, and
// there the order does matter.
TEST(DriveMap, OrderDoesNotDependOnTheTablesOrder)
{
    std::istringstream in(Fixture("debian12-desktop.mountinfo"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string reversed;
    // std::getline dropped the line ends, so each one is put back for the parser.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        reversed += *it + '\n';
    EXPECT_EQ(MapOfText(reversed), MapOfText(Fixture("debian12-desktop.mountinfo")));
}

TEST(DriveMap, RootRules)
{
    // No root line: C still stands for "/".
    const auto none =
        BuildDriveMap(ParseMountInfo("30 1 8:17 / /mnt rw - ext4 /dev/sdb1 rw\n"), {});
    ASSERT_EQ(Letters(none), (std::vector<std::string>{"C /", "D /mnt"}));
    // No line supplied an id for this root, so it carries -1.
    EXPECT_EQ(none[0].mount.mountId, -1);

    // A root mounted over another: the later one is the root, the hidden one gets nothing.
    EXPECT_EQ(MapOfText("1 1 0:2 / / rw - rootfs rootfs rw\n"
                        "20 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                        "21 20 8:3 / /mnt/x rw - ext4 /dev/sda3 rw\n"
                        "22 20 8:4 / /mnt/x rw - ext4 /dev/sda4 rw\n"),
              (std::vector<std::string>{"C /", "D /mnt/x"}));
    // Both lines give the same text, "D /mnt/x", so the letters cannot tell which mount was kept.
    // The mount id can: 22 is the later line, the one that hides 21. Index 1 is the drive after C.
    EXPECT_EQ(BuildDriveMap(ParseMountInfo("20 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                                           "21 20 8:3 / /mnt/x rw - ext4 /dev/sda3 rw\n"
                                           "22 20 8:4 / /mnt/x rw - ext4 /dev/sda4 rw\n"),
                            {})[1]
                  .mount.mountId,
              22);
}

// One filesystem or pool gets one letter, however many of its parts are mounted. /home shares
// device 0:35 with the root and gets none, while /data is a subvolume on a device of its own and
// gets D. /var/www is also on its own device, but its root /@/srv/web lies below its subvol=/@,
// which marks a bind of a folder. The zfs lines have different device numbers, so there the pool
// name in the source must decide: rpool/home falls under rpool, and tank/media stands for its pool
// although tank itself is not mounted.
TEST(DriveMap, SubvolumesPoolsAndBinds)
{
    EXPECT_EQ(
        MapOfText(
            "30 1 0:35 /@ / rw - btrfs /dev/nvme0n1p3 rw,ssd,subvolid=256,subvol=/@\n"
            "31 30 0:35 /@home /home rw - btrfs /dev/nvme0n1p3 rw,subvolid=257,subvol=/@home\n"
            "32 30 0:36 /@data /data rw - btrfs /dev/sda1 rw,subvolid=258,subvol=/@data\n"
            "33 30 0:37 /@/srv/web /var/www rw - btrfs /dev/sdc1 rw,subvolid=256,subvol=/@\n"
            "40 30 0:50 / /rpool rw - zfs rpool rw,xattr,noacl\n"
            "41 30 0:51 / /rpool/home rw - zfs rpool/home rw,xattr,noacl\n"
            "42 30 0:52 / /tank/media rw - zfs tank/media rw,xattr,noacl\n"
            "50 30 0:60 / /mnt/win rw - fuseblk /dev/sdd1 rw,user_id=0,group_id=0\n"),
        (std::vector<std::string>{"C /", "D /data", "E /mnt/win", "F /rpool", "G /tank/media"}));
}

// Sets just the fields that differ between the cases below; the rest of the entry keeps its
// defaults.
MountEntry Mount(const char *fsType, unsigned major, const char *mountPoint, const char *source)
{
    MountEntry m;
    m.fsType = fsType;
    m.devMajor = major;
    m.mountPoint = mountPoint;
    m.source = source;
    return m;
}

TEST(DriveMap, SystemFilesystemsNeverGetALetter)
{
    // The filesystem type has to decide here: /mnt/ram and /srv/cache are places where an ordinary
    // drive could be mounted, and the squashfs image even has a block device behind it, with major
    // 7 for loop devices.
    const MountEntry cases[] = {
        Mount("tmpfs", 0, "/mnt/ram", "tmpfs"),
        Mount("tmpfs", 0, "/tmp", "tmpfs"),
        Mount("ramfs", 0, "/srv/cache", "ramfs"),
        Mount("squashfs", 7, "/snap/core22/1122", "/dev/loop3"),
        Mount("overlay", 0, "/var/lib/docker/x/merged", "overlay"),
        Mount("fuse.portal", 0, "/run/user/1000/doc", "portal"),
        Mount("proc", 0, "/proc", "proc"),
        Mount("cgroup2", 0, "/sys/fs/cgroup", "cgroup2"),
    };
    for (const MountEntry &m : cases)
        EXPECT_EQ(ClassifyMount(m), MountKind::System) << m.fsType << ' ' << m.mountPoint;

    // Major 0 means there is no block device number to go by, yet these are not system mounts. The
    // fuse prefix does not settle it either: fuse.portal above is System, fuse.sshfs is Network
    // and fuse.ntfs-3g is Local.
    EXPECT_EQ(ClassifyMount(Mount("nfs4", 0, "/mnt", "srv:/x")), MountKind::Network);
    EXPECT_EQ(ClassifyMount(Mount("fuse.sshfs", 0, "/mnt", "u@h:/")), MountKind::Network);
    EXPECT_EQ(ClassifyMount(Mount("cifs", 0, "/mnt", "//h/s")), MountKind::Network);
    EXPECT_EQ(ClassifyMount(Mount("fuse.ntfs-3g", 0, "/mnt", "/dev/sdb1")), MountKind::Local);
    EXPECT_EQ(ClassifyMount(Mount("iso9660", 11, "/mnt", "/dev/sr0")), MountKind::Local);
}

TEST(DriveMap, NoMoreThanTwentySixLetters)
{
    std::string text = "1 0 8:0 / / rw - ext4 /dev/sda rw\n";
    // The padded number keeps the mount points in numeric order when they are sorted as text;
    // without the zero, d10 would come before d2.
    for (int i = 1; i <= 30; ++i)
        text += std::to_string(100 + i) + " 1 8:" + std::to_string(i) + " / /mnt/d" +
                (i < 10 ? "0" : "") + std::to_string(i) + " rw - ext4 /dev/sda" +
                std::to_string(i) + " rw\n";
    const std::vector<DriveEntry> drives = BuildDriveMap(ParseMountInfo(text), {});
    std::string letters;
    for (const DriveEntry &d : drives)
        letters += d.letter;
    // The root takes C, d01 to d23 take D to Z, and the letters then wrap round to A for d24 and B
    // for d25. The mounts d26 to d30 are left out of the map.
    EXPECT_EQ(letters, "CDEFGHIJKLMNOPQRSTUVWXYZAB");
    EXPECT_EQ(drives.back().mount.mountPoint, "/mnt/d25");
}

TEST(DriveMap, TypeCodes)
{
    // These two helpers set only what a case varies. The disk is optional because a mount need not
    // have a known block disk, as in the ext4 case without one, which still counts as fixed.
    auto mounted = [](const char *fsType, bool network = false) {
        DriveEntry d;
        d.mount.fsType = fsType;
        d.network = network;
        return d;
    };
    auto disk = [](const char *name, bool removable = false, bool scsiRom = false) {
        BlockDisk b;
        b.name = name;
        b.removable = removable;
        b.scsiRom = scsiRom;
        return std::optional<BlockDisk>(b);
    };
    EXPECT_EQ(DriveTypeFor(mounted("ext4"), disk("nvme0n1")), DriveTypeCode::Fixed);
    EXPECT_EQ(DriveTypeFor(mounted("ext4"), std::nullopt), DriveTypeCode::Fixed);
    EXPECT_EQ(DriveTypeFor(mounted("vfat"), disk("sdb", true)), DriveTypeCode::Removable);
    // The removable flag is set here too, so being an optical drive has to be tested before being
    // removable.
    EXPECT_EQ(DriveTypeFor(mounted("udf"), disk("sr0", true)), DriveTypeCode::CdRom);
    // The name sdc says nothing of an optical drive; the scsiRom flag alone makes it one.
    EXPECT_EQ(DriveTypeFor(mounted("iso9660"), disk("sdc", false, true)), DriveTypeCode::CdRom);
    // A disc image on a loop device counts as a CD-ROM, but the same filesystem written to a
    // removable stick, in the next line, stays a removable drive.
    EXPECT_EQ(DriveTypeFor(mounted("iso9660"), disk("loop4")), DriveTypeCode::CdRom);
    EXPECT_EQ(DriveTypeFor(mounted("iso9660"), disk("sdb", true)), DriveTypeCode::Removable);
    EXPECT_EQ(DriveTypeFor(mounted("ext4"), disk("zram1")), DriveTypeCode::RamDisk);
    EXPECT_EQ(DriveTypeFor(mounted("ext2"), disk("ram0")), DriveTypeCode::RamDisk);
    // Starting with "ram" is not enough to be a RAM disk; ram0 above is one, ramoops is not.
    EXPECT_EQ(DriveTypeFor(mounted("ext2"), disk("ramoops")), DriveTypeCode::Fixed);
    EXPECT_EQ(DriveTypeFor(mounted("nfs4", true), std::nullopt), DriveTypeCode::Network);
}

// The letters of one run, as mounts come and go between reports.
class RunLetters
{
public:
    // Each call stands for one report of the same run: it orders the drives of the given table and
    // lets the kept letters decide. The result therefore depends on the calls made before it, and
    // a new run needs a new object.
    std::vector<std::string> After(const std::string &table,
                                   const std::vector<BlockDisk> &disks = {})
    {
        return Letters(m_letters.Assign(OrderDrives(ParseMountInfo(table), disks)));
    }

private:
    // Carries the letters from one report to the next.
    DriveLetters m_letters;
};

const std::string kRoot = "20 1 8:2 / / rw - ext4 /dev/sda2 rw\n";
// One mount line of a partition. Disk(31, 1, "/mnt/a") gives "31 20 8:17 / /mnt/a rw - ext4
// /dev/sdb1 rw". The minor sets both the device number and the source, so it is the drive's
// identity, while the mount id and the place can change between calls as they do on a remount.
std::string Disk(int id, int minor, const std::string &place)
{
    return std::to_string(id) + " 20 8:" + std::to_string(16 + minor) + " / " + place +
           " rw - ext4 /dev/sdb" + std::to_string(minor) + " rw\n";
}

// In the last step /dev/sdb1 comes back with mount id 41 instead of 31 and at /srv/a instead of
// /mnt/a, and still holds D. Neither the id nor the path may serve as the key for a kept letter.
// It also shows that the drives are listed by letter, since /srv/a now stands before /mnt/aa.
TEST(DriveLetters, ADriveKeepsItsLetterWhileItIsMountedAndAGoneOneFreesIt)
{
    RunLetters run;
    EXPECT_EQ(
        run.After(kRoot + Disk(31, 1, "/mnt/a") + Disk(32, 2, "/mnt/b") + Disk(33, 3, "/mnt/c")),
        (std::vector<std::string>{"C /", "D /mnt/a", "E /mnt/b", "F /mnt/c"}));
    // /mnt/b goes: E is free, and nobody moves up into it.
    EXPECT_EQ(run.After(kRoot + Disk(31, 1, "/mnt/a") + Disk(33, 3, "/mnt/c")),
              (std::vector<std::string>{"C /", "D /mnt/a", "F /mnt/c"}));
    // New drives take the first free letters, in their order.
    EXPECT_EQ(run.After(kRoot + Disk(31, 1, "/mnt/a") + Disk(33, 3, "/mnt/c") +
                        Disk(35, 5, "/mnt/z") + Disk(34, 4, "/mnt/aa")),
              (std::vector<std::string>{"C /", "D /mnt/a", "E /mnt/aa", "F /mnt/c", "G /mnt/z"}));
    // A drive moved to another place, or mounted anew, is the same drive.
    EXPECT_EQ(run.After(kRoot + Disk(41, 1, "/srv/a") + Disk(33, 3, "/mnt/c") +
                        Disk(35, 5, "/mnt/z") + Disk(34, 4, "/mnt/aa")),
              (std::vector<std::string>{"C /", "D /srv/a", "E /mnt/aa", "F /mnt/c", "G /mnt/z"}));
}

TEST(DriveLetters, AnOpticalDriveKeepsItsLetterWithAndWithoutItsMedium)
{
    BlockDisk dvd;
    dvd.name = "sr0";
    dvd.dev = {11, 0};
    dvd.removable = true;
    BlockDisk stick;
    stick.name = "sde";
    stick.dev = {8, 64};
    stick.partitionNames = {"sde1"};
    // Ties the mounted partition 8:65 to the whole disk 8:64. Without this link the mounted stick
    // would look like a new drive and could not keep the letter it had while idle.
    stick.partitionDevs = {{8, 65}};
    stick.removable = true;
    const std::string home = Disk(31, 1, "/home");
    RunLetters run;
    // The DVD drive is passed first but lettered second, so the order of the disks in the list
    // does not count.
    EXPECT_EQ(
        run.After(kRoot + home, {dvd, stick}),
        (std::vector<std::string>{"C /", "D /home", "E /dev/sde (idle)", "F /dev/sr0 (idle)"}));
    // A disc goes in and is mounted; the stick's partition is mounted too.
    const std::string media = "40 20 11:0 / /media/dvd ro - iso9660 /dev/sr0 ro\n"
                              "41 20 8:65 / /media/stick rw - vfat /dev/sde1 rw\n";
    // By path /media/dvd would come before /media/stick. The stick still has E and the disc F,
    // because both letters are held over from the idle drives of the previous report.
    EXPECT_EQ(run.After(kRoot + home + media, {dvd, stick}),
              (std::vector<std::string>{"C /", "D /home", "E /media/stick", "F /media/dvd"}));
    // Taken out again.
    EXPECT_EQ(
        run.After(kRoot + home, {dvd, stick}),
        (std::vector<std::string>{"C /", "D /home", "E /dev/sde (idle)", "F /dev/sr0 (idle)"}));
    // Unplugged: its letter is free.
    EXPECT_EQ(run.After(kRoot + home, {dvd}),
              (std::vector<std::string>{"C /", "D /home", "F /dev/sr0 (idle)"}));
}

TEST(DriveLetters, DrivesBeyondTheTwentySixthWaitForAFreeLetter)
{
    // The root and 27 disks make 28 drives, two more than there are letters. The numbering starts
    // at 1, so a skip of 0 leaves none out.
    auto table = [](int skip) {
        std::string text = kRoot;
        for (int i = 1; i <= 27; ++i) {
            if (i != skip)
                text +=
                    Disk(100 + i, i, "/mnt/d" + std::string(i < 10 ? "0" : "") + std::to_string(i));
        }
        return text;
    };
    RunLetters run;
    std::vector<std::string> all = run.After(table(0));
    // d26 and d27 are the two without a letter at this point.
    ASSERT_EQ(all.size(), 26u);
    EXPECT_EQ(all.back(), "B /mnt/d25");
    // /mnt/d03 goes: the first drive without a letter takes its F.
    all = run.After(table(3));
    // One drive fewer makes 27, so the map is still full and d27 goes on waiting.
    ASSERT_EQ(all.size(), 26u);
    // Index 3 is F because the list runs by letter from C: root, d01, d02, and then the place that
    // d03 had.
    EXPECT_EQ(all[3], "F /mnt/d26");
}

// The adapter over fixture files, with a stand-in for the filesystem queries.
class FixtureSource : public testing::Test
{
protected:
    // The callback captures the test object to log into `probed`, so the source must not outlive
    // the test.
    LinuxDriveSource Desktop()
    {
        LinuxDriveSource::Options o;
        o.mountInfoPath = kFixtures + "/debian12-desktop.mountinfo";
        o.sysfsRoot = kFixtures + "/sysfs-desktop";
        o.devRoot = kFixtures + "/dev-desktop";
        o.readFacts = [this](const VolumeRef &ref) -> std::optional<VolumeFacts> {
            probed.push_back(ref.mountPoint);
            // 3.5 MiB free and 15 GiB in total, which is 15 * 1024 = 15,360 MiB: the "3.50 MB" and
            // "15,360.00 MB" expected below. The last value is the filesystem id, from which the
            // serial is made when no volume id is found.
            return VolumeFacts{3 * 1048576 + 524288, 15 * 1073741824ull, 1, 0x0BADF00D};
        };
        return LinuxDriveSource(o);
    }
    // The mount points queried so far, in order, with one entry per call of readFacts.
    std::vector<std::string> probed;
};

// The fields start as "x", so one that the report fails to write shows up in the comparison
// instead of passing as empty.
DiskFields Report(DriveSource &source, const char *letter, std::string *tooltip = nullptr)
{
    DiskFields fields{"x", "x", "x", "x"};
    const std::string where = ReportDrive(source, letter, fields, FakeRegionalFormat());
    if (tooltip)
        *tooltip = where;
    return fields;
}

TEST_F(FixtureSource, ReportsEachKindOfDrive)
{
    LinuxDriveSource source = Desktop();
    std::string tip;
    EXPECT_EQ(Report(source, "C", &tip),
              (DiskFields{"Hard Disk", "195948557", "3.50 MB", "15,360.00 MB"})); // fsid 0x0BADF00D
    EXPECT_EQ(tip, "/ on /dev/nvme0n1p2 (ext4)");
    // FAT volumes show the id /dev/disk/by-uuid names (4E21-9F3C, ABCD-1234).
    EXPECT_EQ(Report(source, "D").lblSN, "1310826300");
    // 0xABCD1234 is 2882343476, too large for a signed 32-bit number, so the serial shows as
    // 2882343476 - 4294967296 = -1412623820.
    EXPECT_EQ(Report(source, "F", &tip),
              (DiskFields{"Removable", "-1412623820", "3.50 MB", "15,360.00 MB"}));
    EXPECT_EQ(tip, "/media/anna/KINGSTON 16 on /dev/sdb1 (vfat)");
    // The empty DVD drive: its type, not ready, and nothing asked of any filesystem.
    probed.clear();
    EXPECT_EQ(Report(source, "G", &tip), (DiskFields{"CD-ROM", "Unit not ready", "", ""}));
    EXPECT_EQ(tip, "/dev/sr0, no medium");
    EXPECT_TRUE(probed.empty());
    // G is the last drive of this desktop, so H names none; all fields but the type are emptied,
    // and so is the tooltip.
    EXPECT_EQ(Report(source, "H", &tip), (DiskFields{"not found", "", "", ""}));
    EXPECT_EQ(tip, "");
}

TEST_F(FixtureSource, OnlyTheChosenDriveIsQueried)
{
    LinuxDriveSource source = Desktop();
    Report(source, "E");
    // A report reads each size twice, so one answer has to serve all the reads of a drive. A query
    // per read would show here as repeated entries, and a query of the other drives as further
    // mount points.
    EXPECT_EQ(probed, std::vector<std::string>{"/home"}); // one query for all its facts
}

TEST_F(FixtureSource, DriveNamesInEveryForm)
{
    LinuxDriveSource source = Desktop();
    const auto fso = source.CreateFileSystemObject();
    ASSERT_TRUE(fso);
    // The letter is put in upper case, and a name that does not start with a letter has no path at
    // all.
    EXPECT_EQ(fso->GetAbsolutePathName("d:\\"), "D:\\");
    EXPECT_EQ(fso->GetAbsolutePathName("1:\\"), std::nullopt);
    EXPECT_EQ(fso->GetAbsolutePathName(""), std::nullopt);
    EXPECT_EQ(fso->GetDriveName("D:\\"), "D:");
    for (const char *name : {"C", "c:", "C:\\"})
        EXPECT_TRUE(fso->GetDrive(name)) << name;
    // The whole name has to match: a bare letter, a letter with a colon, or both with a backslash.
    // The last entry is a letter outside ASCII, two bytes in UTF-8, which must not pass for a
    // drive letter.
    for (const char *name : {"", "CC", "C:/", "1:", "C:\\x", "\xc3\x84:"})
        EXPECT_FALSE(fso->GetDrive(name)) << name;
}

TEST(DriveSourceFixtures, MissingMountTableLeavesOnlyTheRoot)
{
    LinuxDriveSource source(kFixtures + "/no-such.mountinfo", kFixtures + "/no-such-sysfs");
    const auto fso = source.CreateFileSystemObject();
    const auto c = fso->GetDrive("C:");
    ASSERT_TRUE(c);
    // With no table line there is no device or filesystem type to name, so the description is the
    // mount point alone.
    EXPECT_EQ(c->Description(), "/");
    EXPECT_FALSE(fso->GetDrive("D:"));
}

TEST(DriveSourceFixtures, VanishedMountFailsItsQueries)
{
    // The table names mount points that do not exist on this machine.
    LinuxDriveSource::Options o;
    o.mountInfoPath = kFixtures + "/debian12-desktop.mountinfo";
    o.sysfsRoot = kFixtures + "/sysfs-desktop";
    o.devRoot = kFixtures + "/no-such-dev";
    o.probeProgram = HOSTLENS_DRIVE_PROBE;
    LinuxDriveSource source(o);
    // Finding the drive needs only the table, so it succeeds. The missing mount point comes to
    // light when the probe is asked, and then each value fails on its own.
    const auto stick = source.CreateFileSystemObject()->GetDrive("F:");
    ASSERT_TRUE(stick);
    EXPECT_EQ(stick->AvailableSpace(), std::nullopt);
    EXPECT_EQ(stick->TotalSize(), std::nullopt);
    EXPECT_EQ(stick->SerialNumber(), std::nullopt); // no by-uuid link, no device, no mount
}

TEST(DriveSourceFixtures, PlaceHoldingAnotherMountFailsItsQueries)
{
    // "/" exists here, but no root of this machine has that mount id.
    testsupport::ScratchDir dir{"hostlens-disk"};
    ASSERT_TRUE(dir.made());
    const std::string table = dir.path("mountinfo");
    ASSERT_TRUE(WriteFile(table, "999999 1 8:2 / / rw - ext4 /dev/sda2 rw\n"));
    LinuxDriveSource::Options o;
    o.mountInfoPath = table;
    o.sysfsRoot = dir.path("sys");
    o.probeProgram = HOSTLENS_DRIVE_PROBE;
    LinuxDriveSource source(o);
    const auto root = source.CreateFileSystemObject()->GetDrive("C:");
    ASSERT_TRUE(root);
    // The path "/" can be queried without trouble, so only the comparison of mount ids keeps the
    // figures of a different filesystem from being reported as this drive's.
    EXPECT_EQ(root->AvailableSpace(), std::nullopt);
    EXPECT_EQ(root->SerialNumber(), std::nullopt);
}

} // namespace
