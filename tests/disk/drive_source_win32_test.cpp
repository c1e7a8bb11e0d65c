// The Win32 drive source under Wine, through the drive report: drives the harness makes in the
// test prefix (letters linked to folders of the build tree, their types in Wine's drive
// settings, serial numbers in the files Wine reads them from), checked field by field, the sizes
// against the host's own figures for the folder; drives without their medium; a letter with no
// drive; and a report made on a thread that is in COM's other kind of apartment.
#include "drive_report.h"
#include "drive_source_win32.h"
#include "regional_format_win32.h"

#include "wine_host.h"

#include <windows.h>

#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace
{

const Win32RegionalFormat kEnglish(0x0409);

DiskFields report(const std::string &letter, DiskFields fields = {})
{
    Win32DriveSource source;
    ReportDrive(source, letter, fields, kEnglish);
    return fields;
}

// Free and total bytes of a host folder's file system, as statfs gives them.
struct HostSpace {
    uint64_t freeBytes = 0;
    uint64_t totalBytes = 0;
};
std::optional<HostSpace> hostSpace(const std::string &folder)
{
    const std::optional<std::string> text =
        winehost::commandOutput("stat -f -c '%a %b %S' " + folder);
    if (!text)
        return std::nullopt;
    std::istringstream numbers(*text);
    uint64_t available = 0, blocks = 0, blockSize = 0;
    if (!(numbers >> available >> blocks >> blockSize))
        return std::nullopt;
    return HostSpace{available * blockSize, blocks * blockSize};
}

TEST(Win32DriveSource, EachDriveShowsItsTypeSerialAndSizes)
{
    struct {
        const char *letter;
        const char *folder;
        const char *type;
        const char *serial; // from the folder's .windows-serial
    } const cases[] = {
        {"M", "fixed", "Hard Disk", "305419896"}, // 12345678
        {"N", "cdrom", "CD-ROM", "-559038737"},   // deadbeef: a signed 32-bit number
        {"O", "network", "Network", "42"},        // 0000002a
        {"P", "ram", "RAM Disc", "2147483647"},   // 7fffffff
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.letter);
        const DiskFields fields = report(c.letter);
        EXPECT_EQ(fields.lblDrive, c.type);
        EXPECT_EQ(fields.lblSN, c.serial);

        // The sizes are those of the file system the folder is on.
        const std::optional<HostSpace> host =
            hostSpace(std::string(HOSTLENS_WINE_DRIVES) + "/" + c.folder);
        ASSERT_TRUE(host);
        EXPECT_EQ(fields.lblTot,
                  kEnglish.formatNumber(double(host->totalBytes) / 1048576.0, 2) + " MB");
        Win32DriveSource source;
        const auto fso = source.CreateFileSystemObject();
        ASSERT_TRUE(fso);
        const auto drive = fso->GetDrive(std::string(c.letter) + ":");
        ASSERT_TRUE(drive);
        EXPECT_EQ(drive->TotalSize(), host->totalBytes);
        const std::optional<uint64_t> available = drive->AvailableSpace();
        ASSERT_TRUE(available);
        // Others write to the same disk meanwhile.
        EXPECT_NEAR(double(*available), double(host->freeBytes), 512.0 * 1048576);
        EXPECT_NE(fields.lblFree.find(" MB"), std::string::npos) << fields.lblFree;
    }
    // The prefix's own drive C.
    const DiskFields c = report("C");
    EXPECT_EQ(c.lblDrive, "Hard Disk");
    EXPECT_FALSE(c.lblSN.empty());
    EXPECT_NE(c.lblTot.find(" MB"), std::string::npos) << c.lblTot;
}

TEST(Win32DriveSource, ADriveWithoutItsMediumShowsItsTypeAndNoSizes)
{
    // A floppy drive and an optical drive whose links lead nowhere. Windows fails their serial
    // number, and the report shows "Unit not ready" and empties the size fields; Wine makes a
    // serial up from the letter, so here either serial passes, and the report starts from empty
    // fields (after Wine's serial, failed size reads leave the fields as they were).
    struct {
        const char *letter;
        const char *type;
    } const cases[] = {{"A", "Removable"}, {"R", "CD-ROM"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.letter);
        const DiskFields fields = report(c.letter);
        EXPECT_EQ(fields.lblDrive, c.type);
        EXPECT_TRUE(fields.lblSN == "Unit not ready" ||
                    fields.lblSN.find_first_not_of("-0123456789") == std::string::npos)
            << fields.lblSN;
        EXPECT_EQ(fields.lblFree, "");
        EXPECT_EQ(fields.lblTot, "");
        Win32DriveSource source;
        const auto fso = source.CreateFileSystemObject();
        ASSERT_TRUE(fso);
        const auto drive = fso->GetDrive(std::string(c.letter) + ":");
        ASSERT_TRUE(drive);
        EXPECT_EQ(drive->AvailableSpace(), std::nullopt);
        EXPECT_EQ(drive->TotalSize(), std::nullopt);
    }
}

TEST(Win32DriveSource, ALetterWithNoDriveIsNotFound)
{
    const DiskFields before = report("M");
    ASSERT_EQ(before.lblDrive, "Hard Disk");
    EXPECT_EQ(report("Q", before), (DiskFields{"not found", "", "", ""}));
    Win32DriveSource source;
    const auto fso = source.CreateFileSystemObject();
    ASSERT_TRUE(fso);
    EXPECT_EQ(fso->GetDrive("Q:"), nullptr);
    EXPECT_EQ(fso->GetDriveName(*fso->GetAbsolutePathName("Q:\\")), "Q:");
}

TEST(Win32DriveSource, AReportWorksOnAThreadInTheMultithreadedApartment)
{
    DiskFields fields;
    std::thread worker([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        fields = report("M");
        CoUninitialize();
    });
    worker.join();
    EXPECT_EQ(fields.lblDrive, "Hard Disk");
    EXPECT_EQ(fields.lblSN, "305419896");
}

} // namespace
