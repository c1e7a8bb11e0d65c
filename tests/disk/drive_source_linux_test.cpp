// The drive source on this machine, and on volumes made for the test on loop devices (as root).
#include "drive_report.h"
#include "drive_source_linux.h"
#include "run_tool.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QStringList kTypeTexts{"Unknow", "Removable", "Hard Disk", "Network", "CD-ROM", "RAM Disc"};

QString SizeText(uint64_t bytes)
{
    if (bytes >= 1048576)
        return kEnglish.toString(static_cast<double>(bytes) / 1048576.0, 'f', 2) + " MB";
    return kEnglish.toString(static_cast<double>(bytes) / 1024.0, 'f', 0) + " KB";
}

// The filesystem id as coreutils' stat shows it (16 hex digits), folded and signed.
std::optional<QString> SerialFromStatTool(const QString &path)
{
    const ToolResult r = RunTool("stat", {"-f", "-c", "%i", path});
    bool ok = false;
    const qulonglong fsid = r.out.toULongLong(&ok, 16);
    if (!r.ok() || !ok)
        return std::nullopt;
    const auto folded = static_cast<uint32_t>(fsid) ^ static_cast<uint32_t>(fsid >> 32);
    return QString::number(static_cast<int32_t>(folded));
}

struct Report {
    DiskFields fields;
    QString tooltip;
};

Report RunReport(DriveSource &source, QChar letter)
{
    Report r;
    r.tooltip = ReportDrive(source, QString(letter), r.fields, kEnglish);
    return r;
}

// The letter whose tooltip names this mount point, or 0.
QChar LetterOf(DriveSource &source, const QString &mountPoint)
{
    for (char c = 'A'; c <= 'Z'; ++c) {
        if (RunReport(source, QLatin1Char(c)).tooltip.startsWith(mountPoint + " on "))
            return QLatin1Char(c);
    }
    return QChar();
}

TEST(ThisMachine, DriveCIsTheRootFilesystem)
{
    LinuxDriveSource source;
    // Free space moves while other programs write; retry until it holds still for one report.
    for (int attempt = 0; attempt < 20; ++attempt) {
        struct statvfs before, after;
        ASSERT_EQ(::statvfs("/", &before), 0);
        const Report r = RunReport(source, 'C');
        ASSERT_EQ(::statvfs("/", &after), 0);
        if (before.f_bavail != after.f_bavail)
            continue;
        EXPECT_TRUE(kTypeTexts.contains(r.fields.lblDrive)) << r.fields.lblDrive.toStdString();
        EXPECT_EQ(r.fields.lblFree, SizeText(uint64_t(after.f_bavail) * after.f_frsize));
        EXPECT_EQ(r.fields.lblTot, SizeText(uint64_t(after.f_blocks) * after.f_frsize));
        EXPECT_TRUE(r.tooltip.startsWith("/ on ") || r.tooltip == "/") << r.tooltip.toStdString();
        bool isNumber = false;
        r.fields.lblSN.toInt(&isNumber);
        EXPECT_TRUE(isNumber) << r.fields.lblSN.toStdString();
        return;
    }
    FAIL() << "free space on / never held still";
}

TEST(ThisMachine, RootSerialIsTheFilesystemIdStatShows)
{
    LinuxDriveSource source;
    const Report r = RunReport(source, 'C');
    const std::optional<QString> expected = SerialFromStatTool("/");
    if (!expected)
        GTEST_SKIP() << "stat -f cannot show the filesystem id here";
    // Volumes with an id of their own (a FAT root) show that instead.
    const auto c = source.CreateFileSystemObject()->GetDrive("C:");
    ASSERT_TRUE(c);
    if (c->Description().endsWith("(vfat)") || c->Description().endsWith("(ntfs3)"))
        GTEST_SKIP() << "the root filesystem has a volume id of its own";
    EXPECT_EQ(r.fields.lblSN, *expected);
}

TEST(ThisMachine, EveryLetterGivesADefinedReport)
{
    LinuxDriveSource source;
    for (char c = 'A'; c <= 'Z'; ++c) {
        const Report r = RunReport(source, QLatin1Char(c));
        SCOPED_TRACE(std::string(1, c) + ": " + r.fields.lblDrive.toStdString() + " | " +
                     r.fields.lblSN.toStdString() + " | " + r.tooltip.toStdString());
        if (r.fields.lblDrive == "not found") {
            EXPECT_EQ(r.fields, (DiskFields{"not found", "", "", ""}));
            EXPECT_TRUE(r.tooltip.isEmpty());
            continue;
        }
        EXPECT_TRUE(kTypeTexts.contains(r.fields.lblDrive));
        EXPECT_FALSE(r.tooltip.isEmpty());
        bool isNumber = false;
        r.fields.lblSN.toInt(&isNumber);
        EXPECT_TRUE(isNumber || r.fields.lblSN == "Unit not ready");
    }
}

// A volume made for the test: an image file on a loop device, mounted in a temporary folder.
// Everything it set up is undone when it goes, whatever the test did.
class LoopVolume
{
public:
    // Empty when the volume cannot be made here; why() says what was missing.
    bool Make(const QString &mkfs, const QStringList &mkfsArgs, int sizeMb)
    {
        if (::geteuid() != 0)
            return Fail("not root: loop devices and mount need root");
        if (!m_dir.isValid())
            return Fail("no temporary folder");
        m_image = m_dir.filePath("volume.img");
        QFile image(m_image);
        if (!image.open(QIODevice::WriteOnly) || !image.resize(qint64(sizeMb) << 20))
            return Fail("cannot make the image file");
        image.close();
        const ToolResult made = RunTool(mkfs, mkfsArgs + QStringList{m_image});
        if (!made.ok())
            return Fail(mkfs + " failed: " + made.err);
        const ToolResult loop = RunTool("losetup", {"--find", "--show", m_image});
        if (!loop.ok())
            return Fail("loop devices unavailable: " + loop.err);
        m_device = loop.out;
        return true;
    }

    bool Mount(const QString &type, const QString &name = "mnt")
    {
        const QString place = m_dir.filePath(name);
        QDir().mkpath(place);
        const ToolResult r = RunTool("mount", {"-t", type, m_device, place});
        if (!r.ok())
            return Fail("cannot mount " + type + " here: " + r.err);
        m_mounts.prepend(place);
        return true;
    }

    bool Bind(const QString &name)
    {
        const QString place = m_dir.filePath(name);
        QDir().mkpath(place);
        const ToolResult r = RunTool("mount", {"--bind", m_mounts.last(), place});
        if (!r.ok())
            return Fail("cannot bind-mount: " + r.err);
        m_mounts.prepend(place);
        return true;
    }

    void UnmountAll()
    {
        for (const QString &place : std::as_const(m_mounts)) {
            if (!RunTool("umount", {place}).ok())
                RunTool("umount", {"-l", place});
        }
        m_mounts.clear();
    }

    ~LoopVolume()
    {
        UnmountAll();
        if (!m_device.isEmpty())
            RunTool("losetup", {"-d", m_device});
    }

    QString device() const { return m_device; }
    QString mountPoint() const { return m_mounts.isEmpty() ? QString() : m_mounts.last(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    std::string why() const { return m_why.toStdString(); }

private:
    bool Fail(const QString &why)
    {
        m_why = why;
        return false;
    }

    QTemporaryDir m_dir;
    QString m_image;
    QString m_device;
    QStringList m_mounts; // innermost first
    QString m_why;
};

TEST(LoopVolumes, FatVolumeIdOnTheDeviceIsTheOneBlkidShows)
{
    LoopVolume fat;
    if (!fat.Make("mkfs.vfat", {"-i", "1234ABCD"}, 8))
        GTEST_SKIP() << fat.why();
    EXPECT_EQ(ReadBootSectorVolumeId(QFile::encodeName(fat.device()).toStdString()), 0x1234ABCDu);
    const ToolResult shown = RunTool("blkid", {"-p", "-o", "value", "-s", "UUID", fat.device()});
    ASSERT_TRUE(shown.ok()) << shown.err.toStdString();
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
    ASSERT_EQ(::stat(QFile::encodeName(fat.device()).constData(), &st), 0);
    const QString table = fat.path("mountinfo");
    QFile file(table);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("999998 1 %1:%2 / %3 rw - vfat %4 rw\n")
                   .arg(major(st.st_rdev))
                   .arg(minor(st.st_rdev))
                   .arg(fat.path(""), fat.device())
                   .toUtf8());
    file.close();
    LinuxDriveSource source(table, "/sys");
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
    LinuxDriveSource source;
    const QChar letter = LetterOf(source, fat.mountPoint());
    ASSERT_FALSE(letter.isNull());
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
    LinuxDriveSource source;
    const QChar letter = LetterOf(source, ext4.mountPoint());
    ASSERT_FALSE(letter.isNull()) << "no letter for " << ext4.mountPoint().toStdString();

    const Report r = RunReport(source, letter);
    struct statvfs v;
    ASSERT_EQ(::statvfs(QFile::encodeName(ext4.mountPoint()).constData(), &v), 0);
    EXPECT_EQ(r.fields.lblDrive, "Hard Disk");
    EXPECT_EQ(r.fields.lblFree, SizeText(uint64_t(v.f_bavail) * v.f_frsize));
    EXPECT_EQ(r.fields.lblTot, SizeText(uint64_t(v.f_blocks) * v.f_frsize));
    EXPECT_EQ(std::optional<QString>(r.fields.lblSN), SerialFromStatTool(ext4.mountPoint()));
    EXPECT_EQ(r.tooltip, ext4.mountPoint() + " on " + ext4.device() + " (ext4)");

    // A second mount of the same device gets no letter of its own.
    ASSERT_TRUE(ext4.Bind("bound")) << ext4.why();
    EXPECT_TRUE(LetterOf(source, ext4.path("bound")).isNull());
    EXPECT_EQ(LetterOf(source, ext4.mountPoint()), letter);

    // The device goes away between the map and the first query, or between two queries of
    // one drive (which keeps the mount point open, so the unmount is a lazy one): the queries
    // fail, and do not report the filesystem the mount point now lies on.
    const auto fso = source.CreateFileSystemObject();
    const auto unasked = fso->GetDrive(QString(letter) + ":");
    const auto asked = fso->GetDrive(QString(letter) + ":");
    ASSERT_TRUE(unasked && asked);
    ASSERT_TRUE(asked->TotalSize());
    ext4.UnmountAll();
    for (DriveObject *drive : {unasked.get(), asked.get()}) {
        EXPECT_EQ(drive->AvailableSpace(), std::nullopt);
        EXPECT_EQ(drive->TotalSize(), std::nullopt);
        EXPECT_EQ(drive->SerialNumber(), std::nullopt);
    }
    EXPECT_TRUE(LetterOf(source, ext4.path("mnt")).isNull());
}

} // namespace
