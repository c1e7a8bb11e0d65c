// The drive source on this machine, and on volumes made for the test on loop devices (as root).
#include "block_events_linux.h"
#include "drive_report.h"
#include "drive_source_linux.h"
#include "fake_regional_format.h"
#include "run_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{

using namespace std::chrono_literals;

const FakeRegionalFormat kFormat;
const std::vector<std::string> kTypeTexts{"Unknow",  "Removable", "Hard Disk",
                                          "Network", "CD-ROM",    "RAM Disc"};

bool IsTypeText(const std::string &text)
{
    return std::find(kTypeTexts.begin(), kTypeTexts.end(), text) != kTypeTexts.end();
}

bool IsNumber(const std::string &text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

std::string SizeText(uint64_t bytes)
{
    if (bytes >= 1048576)
        return kFormat.formatNumber(static_cast<double>(bytes) / 1048576.0, 2) + " MB";
    return kFormat.formatNumber(static_cast<double>(bytes) / 1024.0, 0) + " KB";
}

// The filesystem id as coreutils' stat shows it (16 hex digits), folded and signed.
std::optional<std::string> SerialFromStatTool(const std::string &path)
{
    const ToolResult r = RunTool("stat", {"-f", "-c", "%i", path});
    uint64_t fsid = 0;
    const auto [end, ec] = std::from_chars(r.out.data(), r.out.data() + r.out.size(), fsid, 16);
    if (!r.ok() || r.out.empty() || ec != std::errc() || end != r.out.data() + r.out.size())
        return std::nullopt;
    const auto folded = static_cast<uint32_t>(fsid) ^ static_cast<uint32_t>(fsid >> 32);
    return std::to_string(static_cast<int32_t>(folded));
}

// The source as the program has it, with the probe of this build.
LinuxDriveSource::Options Here(const std::string &mountInfoPath = "/proc/self/mountinfo")
{
    LinuxDriveSource::Options o;
    o.mountInfoPath = mountInfoPath;
    o.probeProgram = HOSTLENS_DRIVE_PROBE;
    return o;
}

struct Report {
    DiskFields fields;
    std::string tooltip;
};

Report RunReport(DriveSource &source, char letter)
{
    Report r;
    r.tooltip = ReportDrive(source, std::string(1, letter), r.fields, kFormat);
    return r;
}

// The letter whose tooltip names this mount point, or 0.
char LetterOf(DriveSource &source, const std::string &mountPoint)
{
    for (char c = 'A'; c <= 'Z'; ++c) {
        if (RunReport(source, c).tooltip.starts_with(mountPoint + " on "))
            return c;
    }
    return 0;
}

TEST(ThisMachine, DriveCIsTheRootFilesystem)
{
    LinuxDriveSource source(Here());
    // Free space moves while other programs write: the report must show what statvfs showed
    // just before or just after it; retry while a write moved it past both.
    for (int attempt = 0; attempt < 200; ++attempt) {
        struct statvfs before, after;
        ASSERT_EQ(::statvfs("/", &before), 0);
        const Report r = RunReport(source, 'C');
        ASSERT_EQ(::statvfs("/", &after), 0);
        if (r.fields.lblFree != SizeText(uint64_t(before.f_bavail) * before.f_frsize) &&
            r.fields.lblFree != SizeText(uint64_t(after.f_bavail) * after.f_frsize))
            continue;
        EXPECT_TRUE(IsTypeText(r.fields.lblDrive)) << r.fields.lblDrive;
        EXPECT_EQ(r.fields.lblTot, SizeText(uint64_t(after.f_blocks) * after.f_frsize));
        EXPECT_TRUE(r.tooltip.starts_with("/ on ") || r.tooltip == "/") << r.tooltip;
        EXPECT_TRUE(IsNumber(r.fields.lblSN)) << r.fields.lblSN;
        return;
    }
    FAIL() << "free space on / never held still";
}

TEST(ThisMachine, RootSerialIsTheFilesystemIdStatShows)
{
    LinuxDriveSource source(Here());
    const Report r = RunReport(source, 'C');
    const std::optional<std::string> expected = SerialFromStatTool("/");
    if (!expected)
        GTEST_SKIP() << "stat -f cannot show the filesystem id here";
    // Volumes with an id of their own (a FAT root) show that instead.
    const auto c = source.CreateFileSystemObject()->GetDrive("C:");
    ASSERT_TRUE(c);
    if (c->Description().ends_with("(vfat)") || c->Description().ends_with("(ntfs3)"))
        GTEST_SKIP() << "the root filesystem has a volume id of its own";
    EXPECT_EQ(r.fields.lblSN, *expected);
}

TEST(ThisMachine, EveryLetterGivesADefinedReport)
{
    LinuxDriveSource source(Here());
    for (char c = 'A'; c <= 'Z'; ++c) {
        const Report r = RunReport(source, c);
        SCOPED_TRACE(std::string(1, c) + ": " + r.fields.lblDrive + " | " + r.fields.lblSN + " | " +
                     r.tooltip);
        if (r.fields.lblDrive == "not found") {
            EXPECT_EQ(r.fields, (DiskFields{"not found", "", "", ""}));
            EXPECT_TRUE(r.tooltip.empty());
            continue;
        }
        EXPECT_TRUE(IsTypeText(r.fields.lblDrive));
        EXPECT_FALSE(r.tooltip.empty());
        EXPECT_TRUE(IsNumber(r.fields.lblSN) || r.fields.lblSN == "Unit not ready");
    }
}

// A volume made for the test: an image file on a loop device, mounted in a temporary folder.
// Everything it set up is undone when it goes, whatever the test did.
class LoopVolume
{
public:
    // Empty when the volume cannot be made here; why() says what was missing.
    bool Make(const std::string &mkfs, const std::vector<std::string> &mkfsArgs, int sizeMb)
    {
        if (::geteuid() != 0)
            return Fail("not root: loop devices and mount need root");
        if (!PrivateMounts())
            return Fail("no mount namespace of its own for the test");
        if (!m_dir.made())
            return Fail("no temporary folder");
        m_image = m_dir.path("volume.img");
        {
            std::ofstream image(m_image, std::ios::binary);
            if (!image)
                return Fail("cannot make the image file");
        }
        std::error_code ec;
        std::filesystem::resize_file(m_image, std::uintmax_t(sizeMb) << 20, ec);
        if (ec)
            return Fail("cannot size the image file");
        std::vector<std::string> args = mkfsArgs;
        args.push_back(m_image);
        const ToolResult made = RunTool(mkfs, args);
        if (!made.ok())
            return Fail(mkfs + " failed: " + made.err);
        const ToolResult loop = RunTool("losetup", {"--find", "--show", m_image});
        if (!loop.ok())
            return Fail("loop devices unavailable: " + loop.err);
        m_device = loop.out;
        return true;
    }

    bool Mount(const std::string &type, const std::string &name = "mnt")
    {
        const std::string place = m_dir.path(name);
        std::filesystem::create_directories(place);
        const ToolResult r = RunTool("mount", {"-t", type, m_device, place});
        if (!r.ok())
            return Fail("cannot mount " + type + " here: " + r.err);
        m_mounts.insert(m_mounts.begin(), place);
        return true;
    }

    bool Bind(const std::string &name)
    {
        const std::string place = m_dir.path(name);
        std::filesystem::create_directories(place);
        const ToolResult r = RunTool("mount", {"--bind", m_mounts.back(), place});
        if (!r.ok())
            return Fail("cannot bind-mount: " + r.err);
        m_mounts.insert(m_mounts.begin(), place);
        return true;
    }

    void UnmountAll()
    {
        for (const std::string &place : m_mounts) {
            if (!RunTool("umount", {place}).ok())
                RunTool("umount", {"-l", place});
        }
        m_mounts.clear();
    }

    ~LoopVolume()
    {
        UnmountAll();
        if (!m_device.empty())
            RunTool("losetup", {"-d", m_device});
    }

    const std::string &device() const { return m_device; }
    std::string mountPoint() const { return m_mounts.empty() ? std::string() : m_mounts.back(); }
    std::string path(const std::string &name) const { return m_dir.path(name); }
    const std::string &why() const { return m_why; }

private:
    bool Fail(const std::string &why)
    {
        m_why = why;
        return false;
    }

    testsupport::ScratchDir m_dir{"hostlens-disk"};
    std::string m_image;
    std::string m_device;
    std::vector<std::string> m_mounts; // innermost first
    std::string m_why;
};

TEST(LoopVolumes, FatVolumeIdOnTheDeviceIsTheOneBlkidShows)
{
    LoopVolume fat;
    if (!fat.Make("mkfs.vfat", {"-i", "1234ABCD"}, 8))
        GTEST_SKIP() << fat.why();
    EXPECT_EQ(ReadBootSectorVolumeId(fat.device()), 0x1234ABCDu);
    const ToolResult shown = RunTool("blkid", {"-p", "-o", "value", "-s", "UUID", fat.device()});
    ASSERT_TRUE(shown.ok()) << shown.err;
    EXPECT_EQ(shown.out, "1234-ABCD");
}

// Where the kernel cannot mount FAT, a mount table that says it is mounted still takes the id
// from the real device, through the real sysfs and /dev.
TEST(LoopVolumes, FatVolumeIdReadThroughSysfsAndDev)
{
    LoopVolume fat;
    if (!fat.Make("mkfs.vfat", {"-i", "1234ABCD"}, 8))
        GTEST_SKIP() << fat.why();
    struct stat st;
    ASSERT_EQ(::stat(fat.device().c_str(), &st), 0);
    const std::string table = fat.path("mountinfo");
    ASSERT_TRUE(WriteFile(table, "999998 1 " + std::to_string(major(st.st_rdev)) + ':' +
                                     std::to_string(minor(st.st_rdev)) + " / " + fat.path("") +
                                     " rw - vfat " + fat.device() + " rw\n"));
    LinuxDriveSource source(Here(table));
    const Report r = RunReport(source, 'D'); // C is "/", which this table does not list
    EXPECT_EQ(r.fields.lblDrive, "Hard Disk");
    EXPECT_EQ(r.fields.lblSN, "305441741"); // 0x1234ABCD
}

TEST(LoopVolumes, MountedFatVolumeReportsItsVolumeId)
{
    LoopVolume fat;
    if (!fat.Make("mkfs.vfat", {"-i", "1234ABCD"}, 8))
        GTEST_SKIP() << fat.why();
    if (!fat.Mount("vfat"))
        GTEST_SKIP() << fat.why();
    LinuxDriveSource source(Here());
    const char letter = LetterOf(source, fat.mountPoint());
    ASSERT_NE(letter, 0);
    const Report r = RunReport(source, letter);
    EXPECT_EQ(r.fields.lblSN, "305441741");    // 0x1234ABCD
    EXPECT_EQ(r.fields.lblDrive, "Hard Disk"); // a loop device is not removable
}

TEST(LoopVolumes, Ext4VolumeBindMountAndUnmount)
{
    LoopVolume ext4;
    if (!ext4.Make("mkfs.ext4", {"-q", "-F"}, 16))
        GTEST_SKIP() << ext4.why();
    if (!ext4.Mount("ext4"))
        GTEST_SKIP() << ext4.why();
    LinuxDriveSource source(Here());
    const char letter = LetterOf(source, ext4.mountPoint());
    ASSERT_NE(letter, 0) << "no letter for " << ext4.mountPoint();

    const Report r = RunReport(source, letter);
    struct statvfs v;
    ASSERT_EQ(::statvfs(ext4.mountPoint().c_str(), &v), 0);
    EXPECT_EQ(r.fields.lblDrive, "Hard Disk");
    EXPECT_EQ(r.fields.lblFree, SizeText(uint64_t(v.f_bavail) * v.f_frsize));
    EXPECT_EQ(r.fields.lblTot, SizeText(uint64_t(v.f_blocks) * v.f_frsize));
    EXPECT_EQ(std::optional<std::string>(r.fields.lblSN), SerialFromStatTool(ext4.mountPoint()));
    EXPECT_EQ(r.tooltip, ext4.mountPoint() + " on " + ext4.device() + " (ext4)");

    // A second mount of the same device gets no letter of its own.
    ASSERT_TRUE(ext4.Bind("bound")) << ext4.why();
    EXPECT_EQ(LetterOf(source, ext4.path("bound")), 0);
    EXPECT_EQ(LetterOf(source, ext4.mountPoint()), letter);

    // The device goes away between the map and the query: the query fails, and does not
    // report the filesystem the mount point now lies on; the letter then reads "not found".
    const std::vector<DriveEntry> map = LoadDriveMap("/proc/self/mountinfo", "/sys");
    const auto entry = std::find_if(map.begin(), map.end(), [&](const DriveEntry &d) {
        return d.mounted && d.mount.mountPoint == ext4.mountPoint();
    });
    ASSERT_NE(entry, map.end());
    const VolumeQuery query{{entry->mount.mountPoint, entry->mount.mountId}, "", "/dev"};
    ASSERT_TRUE(AnswerVolumeQuery(query).facts);
    ext4.UnmountAll();
    EXPECT_EQ(AnswerVolumeQuery(query).facts, std::nullopt);
    EXPECT_EQ(RunReport(source, letter).fields, (DiskFields{"not found", "", "", ""}));
}

// Volumes mounted and unmounted between reports of one run: each keeps its letter while it is
// mounted, an unmounted one leaves its letter reading "not found", and a new one takes the first
// free letter.
TEST(LoopVolumes, LettersStayWithTheirVolumesAsTheyComeAndGo)
{
    LoopVolume a, b, c, d;
    for (LoopVolume *v : {&a, &b, &c, &d}) {
        if (!v->Make("mkfs.ext4", {"-q", "-F"}, 8))
            GTEST_SKIP() << v->why();
    }
    ASSERT_TRUE(a.Mount("ext4", "a") && b.Mount("ext4", "b") && c.Mount("ext4", "c"));
    LinuxDriveSource source(Here());
    const char la = LetterOf(source, a.mountPoint());
    const char lb = LetterOf(source, b.mountPoint());
    const char lc = LetterOf(source, c.mountPoint());
    ASSERT_TRUE(la && lb && lc);

    b.UnmountAll();
    EXPECT_EQ(RunReport(source, lb).fields, (DiskFields{"not found", "", "", ""}));
    EXPECT_TRUE(RunReport(source, la).tooltip.starts_with(a.mountPoint() + " on "));
    EXPECT_TRUE(RunReport(source, lc).tooltip.starts_with(c.mountPoint() + " on "));

    // Mounted after the others, and later in their order too: b's letter is the first free one.
    ASSERT_TRUE(d.Mount("ext4", "d"));
    EXPECT_TRUE(RunReport(source, lb).tooltip.starts_with(d.mountPoint() + " on "));
    EXPECT_EQ(LetterOf(source, a.mountPoint()), la);
    EXPECT_EQ(LetterOf(source, c.mountPoint()), lc);
    EXPECT_EQ(RunReport(source, lb).fields.lblDrive, "Hard Disk");
}

// A disk made for the test on a loop device: an image file, bare or with one partition (whose
// device number is one of the kernel's extended ones, which go to whichever partition comes
// next) holding a FAT filesystem. Detached when it goes, whatever the test did.
class LoopDisk
{
public:
    bool Attach(bool partitioned, const std::string &fatId = {})
    {
        if (::geteuid() != 0)
            return Fail("not root: loop devices need root");
        if (!m_dir.made())
            return Fail("no temporary folder");
        const std::string image = m_dir.path("disk.img");
        std::string bytes(8 << 20, '\0');
        if (partitioned) {
            // One partition table entry: type FAT32 (LBA), from sector 2048 to the end.
            const uint32_t first = 2048, count = (8 << 20) / 512 - first;
            unsigned char *entry = reinterpret_cast<unsigned char *>(bytes.data()) + 446;
            entry[4] = 0x0c;
            for (int i = 0; i < 4; ++i) {
                entry[8 + i] = static_cast<unsigned char>(first >> (8 * i));
                entry[12 + i] = static_cast<unsigned char>(count >> (8 * i));
            }
            bytes[510] = '\x55';
            bytes[511] = '\xaa';
        }
        if (!WriteFile(image, bytes))
            return Fail("cannot write the image file");
        std::vector<std::string> args{"--find", "--show", image};
        if (partitioned)
            args.insert(args.begin(), "--partscan");
        const ToolResult loop = RunTool("losetup", args);
        if (!loop.ok())
            return Fail("loop devices unavailable: " + loop.err);
        m_device = loop.out;
        if (!partitioned)
            return true;
        m_partition = m_device + "p1";
        const ToolResult made = RunTool("mkfs.vfat", {"-i", fatId, m_partition});
        return made.ok() || Fail("mkfs.vfat failed: " + made.err);
    }

    void Detach()
    {
        if (!m_device.empty())
            RunTool("losetup", {"-d", m_device});
        m_device.clear();
    }

    ~LoopDisk() { Detach(); }

    const std::string &partition() const { return m_partition; }
    std::string path(const std::string &name) const { return m_dir.path(name); }
    const std::string &why() const { return m_why; }

private:
    bool Fail(const std::string &why)
    {
        m_why = why;
        return false;
    }

    testsupport::ScratchDir m_dir{"hostlens-disk"};
    std::string m_device;
    std::string m_partition;
    std::string m_why;
};

std::optional<dev_t> DeviceNumber(const std::string &path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return st.st_rdev;
}

TEST(BlockEvents, ALoopDeviceAttachedAndDetachedIsAChange)
{
    BlockEvents events("/sys");
    if (!events.Watching())
        GTEST_SKIP() << "the kernel's device events cannot be had here";
    events.Changed(); // what came before
    LoopDisk disk;
    if (!disk.Attach(false))
        GTEST_SKIP() << disk.why();
    // The kernel sends the event once the change is made: for a detach while another process
    // holds the device open, when that process lets go.
    EXPECT_TRUE(proc::WaitUntil([&] { return events.Changed(); }, 10s));
    disk.Detach();
    EXPECT_TRUE(proc::WaitUntil([&] { return events.Changed(); }, 10s));
}

// What the drive source read of a device in sysfs stands only while no device comes or goes: the
// device number of a mounted partition that goes to another disk's partition between two reports
// is read anew, and so is the volume id of the new one.
TEST(LoopVolumes, ADeviceNumberTakenByAnotherDisksPartitionBetweenReports)
{
    if (!BlockEvents("/sys").Watching())
        GTEST_SKIP() << "the kernel's device events cannot be had here";
    LoopDisk first, keeper, second;
    if (!first.Attach(true, "1111AAAA"))
        GTEST_SKIP() << first.why();
    const std::optional<dev_t> number = DeviceNumber(first.partition());
    ASSERT_TRUE(number);
    const std::string table = first.path("mountinfo");
    ASSERT_TRUE(WriteFile(table, "999998 1 " + std::to_string(major(*number)) + ':' +
                                     std::to_string(minor(*number)) + " / " + first.path("") +
                                     " rw - vfat " + first.partition() + " rw\n"));
    LinuxDriveSource source(Here(table));
    EXPECT_EQ(RunReport(source, 'D').fields.lblSN, std::to_string(int32_t(0x1111AAAA)));

    // The first loop device goes, another disk takes its name, and a third one's partition
    // takes the number.
    first.Detach();
    ASSERT_TRUE(keeper.Attach(false)) << keeper.why();
    ASSERT_TRUE(second.Attach(true, "2222BBBB")) << second.why();
    if (DeviceNumber(second.partition()) != number || second.partition() == first.partition())
        GTEST_SKIP() << "the number went elsewhere (another test's loop devices?)";
    EXPECT_EQ(RunReport(source, 'D').fields.lblSN, std::to_string(int32_t(0x2222BBBB)));
}

} // namespace
