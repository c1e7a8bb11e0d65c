/*
 * Runs ReportDrive against a fake drive source whose steps can each be made to fail, and compares
 * the four fields, the tooltip, the log of calls and the number of objects still alive. A report
 * resolves the letter to a drive, then reads its type, its serial and its two sizes. A failure
 * while resolving or at the type ends in "not found" with the other fields emptied; a later one
 * affects just its own field. Each size is read twice, first to choose between KB and MB and then
 * for the number, and a failed second read leaves the field's old text standing.
 */
#include "drive_report.h"
#include "fake_drive_source.h"
#include "fake_regional_format.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using Bytes = FakeDriveSource::Bytes;
// The report's "MB" is 1048576 bytes, so sizes given in these units come out as round numbers.
constexpr uint64_t kMiB = 1048576;
constexpr uint64_t kGiB = 1024 * kMiB;

const FakeRegionalFormat kFormat;
// Each field has its own text, so a field the report left alone can be told from one it emptied.
const DiskFields kBefore{"old type", "old serial", "old free", "old total"};

FakeDriveSource::Drive HealthyDrive()
{
    FakeDriveSource::Drive d;
    d.type = DriveTypeCode::Fixed;
    d.serial = -1412567295;
    // The list holds the answers to successive reads. With a single entry both reads of a report
    // get the same answer; a test that needs them to differ gives two.
    d.available = {Bytes(10 * kGiB)};
    d.total = {Bytes(20 * kGiB)};
    d.description = "/ on /dev/sda2 (ext4)";
    return d;
}

struct Case {
    const char *name;
    // A plain function pointer, so the lambdas in the table cannot capture anything. It runs after
    // a healthy drive C has been put in place and changes only what its case is about.
    void (*setup)(FakeDriveSource &);
    char letter;
    DiskFields expected;
    std::string tooltip;
};

const Case kCases[] = {
    {"healthy drive",
     [](FakeDriveSource &) {},
     'C',
     {"Hard Disk", "-1412567295", "10,240.00 MB", "20,480.00 MB"},
     "/ on /dev/sda2 (ext4)"},
    {"letter names no drive", [](FakeDriveSource &) {}, 'Q', {"not found", "", "", ""}, ""},
    {"no file-system object",
     [](FakeDriveSource &s) { s.failCreate = true; },
     'C',
     {"not found", "", "", ""},
     ""},
    {"GetAbsolutePathName fails",
     [](FakeDriveSource &s) { s.failAbsolutePath = true; },
     'C',
     {"not found", "", "", ""},
     ""},
    {"GetDriveName fails",
     [](FakeDriveSource &s) { s.failDriveName = true; },
     'C',
     {"not found", "", "", ""},
     ""},
    {"DriveType fails",
     [](FakeDriveSource &s) { s.drives['C'].type = std::nullopt; },
     'C',
     {"not found", "", "", ""},
     ""},
    {"type code above the table",
     [](FakeDriveSource &s) { s.drives['C'].type = DriveTypeCode{6}; },
     'C',
     {"", "-1412567295", "10,240.00 MB", "20,480.00 MB"},
     "/ on /dev/sda2 (ext4)"},
    {"negative type code",
     [](FakeDriveSource &s) { s.drives['C'].type = DriveTypeCode{-1}; },
     'C',
     {"", "-1412567295", "10,240.00 MB", "20,480.00 MB"},
     "/ on /dev/sda2 (ext4)"},
    {"medium not ready",
     [](FakeDriveSource &s) {
         // Everything but the type fails. The drive is still found, so its type and tooltip are
         // reported and the serial's field says that the unit is not ready.
         auto &d = s.drives['C'];
         d.type = DriveTypeCode::CdRom;
         d.serial = std::nullopt;
         d.available = {std::nullopt};
         d.total = {std::nullopt};
     },
     'C',
     {"CD-ROM", "Unit not ready", "", ""},
     "/ on /dev/sda2 (ext4)"},
    {"serial fails but sizes answer",
     [](FakeDriveSource &s) { s.drives['C'].serial = std::nullopt; },
     'C',
     {"Hard Disk", "Unit not ready", "10,240.00 MB", "20,480.00 MB"},
     "/ on /dev/sda2 (ext4)"},
    // A failed test counts as true: the MB branch, whatever the second read gives.
    {"first free read fails",
     [](FakeDriveSource &s) {
         // 512 KiB is below the MB threshold, and had the first read succeeded with it, the unit
         // would be KB. As it failed, the MB branch divides 524288 by 1048576 and shows 0.50.
         s.drives['C'].available = {std::nullopt, Bytes(512 * 1024)};
     },
     'C',
     {"Hard Disk", "-1412567295", "0.50 MB", "20,480.00 MB"},
     "/ on /dev/sda2 (ext4)"},
    {"second free read fails",
     [](FakeDriveSource &s) {
         // The unit is already chosen when the read for the number fails, so nothing is written
         // and the old text stays. The total is still read and shown afterwards.
         s.drives['C'].available = {Bytes(10 * kGiB), std::nullopt};
     },
     'C',
     {"Hard Disk", "-1412567295", "old free", "20,480.00 MB"},
     "/ on /dev/sda2 (ext4)"},
    {"first total read fails",
     [](FakeDriveSource &s) {
         // 1000 bytes are about 0.001 MB, which rounds to 0.00; the KB branch would have given "1
         // KB".
         s.drives['C'].total = {std::nullopt, Bytes(1000)};
     },
     'C',
     {"Hard Disk", "-1412567295", "10,240.00 MB", "0.00 MB"},
     "/ on /dev/sda2 (ext4)"},
    {"second total read fails",
     [](FakeDriveSource &s) {
         s.drives['C'].total = {Bytes(20 * kGiB), std::nullopt};
     },
     'C',
     {"Hard Disk", "-1412567295", "10,240.00 MB", "old total"},
     "/ on /dev/sda2 (ext4)"},
};

class ErrorMode : public testing::TestWithParam<Case>
{
};

TEST_P(ErrorMode, WritesTheFieldsAndReleasesEverything)
{
    const Case &c = GetParam();
    FakeDriveSource source;
    source.drives['C'] = HealthyDrive();
    c.setup(source);
    // Starts from a copy, since the report overwrites the fields in place.
    DiskFields fields = kBefore;

    const std::string tooltip = ReportDrive(source, std::string(1, c.letter), fields, kFormat);

    EXPECT_EQ(fields, c.expected);
    EXPECT_EQ(tooltip, c.tooltip);
    // Holds for the failing cases too: whatever was created before the failure must have been
    // released by the time the report returns.
    EXPECT_EQ(source.liveObjects, 0);
}

INSTANTIATE_TEST_SUITE_P(DriveReport, ErrorMode, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) {
                             std::string name = info.param.name;
                             // GoogleTest accepts only letters, digits and underscores in a test
                             // name, so "no file-system object" becomes "no_file_system_object".
                             // Two cases must not differ in punctuation alone, or their names
                             // would clash.
                             for (char &ch : name) {
                                 // std::isalnum is undefined for negative values, which a plain
                                 // char can hold, hence the cast.
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             }
                             return name;
                         });

TEST(DriveReport, TypeTable)
{
    // Indexed by the type code, so the order matters. Codes outside 0 to 5 give an empty text, as
    // two of the cases above check.
    const char *texts[] = {"Unknow", "Removable", "Hard Disk", "Network", "CD-ROM", "RAM Disc"};
    for (int code = 0; code <= 5; ++code) {
        FakeDriveSource source;
        source.drives['C'] = HealthyDrive();
        source.drives['C'].type = DriveTypeCode{code};
        DiskFields fields;
        ReportDrive(source, "C", fields, kFormat);
        EXPECT_EQ(fields.lblDrive, texts[code]) << code;
    }
}

TEST(DriveReport, CallsInOrderAndReadsEachSizeTwice)
{
    FakeDriveSource source;
    source.drives['D'] = HealthyDrive();
    DiskFields fields;
    ReportDrive(source, "D", fields, kFormat);
    // The log must match from start to end, so an extra, missing or swapped call fails the test.
    // The cases with two answers in a list depend on these paired reads.
    EXPECT_EQ(source.calls, (std::vector<std::string>{
                                "CreateFileSystemObject", "GetAbsolutePathName(D:\\)",
                                "GetDriveName(D:\\)", "GetDrive(D:)", "DriveType", "SerialNumber",
                                "AvailableSpace", "AvailableSpace", "TotalSize", "TotalSize"}));
}

TEST(DriveReport, FailedResolvingSkipsTheRestOfItsStep)
{
    FakeDriveSource source;
    source.failAbsolutePath = true;
    DiskFields fields;
    ReportDrive(source, "C", fields, kFormat);
    // The log ends at the failed call: neither the drive name nor the drive is asked for, and no
    // property is read.
    EXPECT_EQ(source.calls,
              (std::vector<std::string>{"CreateFileSystemObject", "GetAbsolutePathName(C:\\)"}));
}

TEST(DriveReport, NotReadyStillAttemptsBothSizeReads)
{
    FakeDriveSource source;
    source.drives['E'] = HealthyDrive();
    source.drives['E'].serial = std::nullopt;
    source.drives['E'].available = {std::nullopt};
    source.drives['E'].total = {std::nullopt};
    DiskFields fields = kBefore;
    ReportDrive(source, "E", fields, kFormat);
    // Neither the failed serial nor the failed first read stops the second one, so both sizes are
    // tried twice.
    EXPECT_EQ(std::count(source.calls.begin(), source.calls.end(), "AvailableSpace"), 2);
    EXPECT_EQ(std::count(source.calls.begin(), source.calls.end(), "TotalSize"), 2);
}

TEST(DriveReport, ReportAfterAFailedOneStartsClean)
{
    FakeDriveSource source;
    source.drives['C'] = HealthyDrive();
    DiskFields fields = kBefore;

    ReportDrive(source, "X", fields, kFormat); // no such drive
    EXPECT_EQ(fields, (DiskFields{"not found", "", "", ""}));

    // The last step of this one fails, leaving the flag set when it ends.
    source.drives['C'].total = {Bytes(20 * kGiB), std::nullopt};
    ReportDrive(source, "C", fields, kFormat);
    // The total is empty and not "old total": the report on the missing drive had emptied it, and
    // the failed second read left it so.
    EXPECT_EQ(fields, (DiskFields{"Hard Disk", "-1412567295", "10,240.00 MB", ""}));

    // A flag left over from before does not count.
    source.drives['C'] = HealthyDrive();
    ReportDrive(source, "C", fields, kFormat);
    EXPECT_EQ(fields, (DiskFields{"Hard Disk", "-1412567295", "10,240.00 MB", "20,480.00 MB"}));

    // And a missing drive empties fields a good report had filled.
    ReportDrive(source, "X", fields, kFormat);
    EXPECT_EQ(fields, (DiskFields{"not found", "", "", ""}));
}

TEST(DriveReport, SizeFormatting)
{
    // The thresholds and decimals are the report's; grouping and separators the format's.
    struct {
        // A double, because the largest cases do not fit 64 bits: 0x1p65 bytes divided by 2^20 is
        // 2^45, or 35,184,372,088,832 MB. The unit is chosen from the bytes before rounding, which
        // is why kMiB - 1 shows as "1,024 KB" and not as "1.00 MB".
        double bytes;
        const char *text;
    } const cases[] = {
        {kMiB, "1.00 MB"},
        {kMiB - 1, "1,024 KB"},
        {0, "0 KB"},
        {1023, "1 KB"},
        {10 * kGiB, "10,240.00 MB"},
        {4 * 1024 * kGiB, "4,194,304.00 MB"},            // beyond 32 bits
        {0x1p65, "35,184,372,088,832.00 MB"},            // beyond 64 bits
        {0x1p64 * 4096, "72,057,594,037,927,936.00 MB"}, // the largest block count's
    };
    for (const auto &c : cases) {
        FakeDriveSource source;
        source.drives['C'] = HealthyDrive();
        source.drives['C'].available = {Bytes(c.bytes)};
        source.drives['C'].total = {Bytes(c.bytes)};
        DiskFields fields;
        ReportDrive(source, "C", fields, kFormat);
        EXPECT_EQ(fields.lblFree, c.text) << c.bytes;
        EXPECT_EQ(fields.lblTot, c.text) << c.bytes;
    }
}

TEST(DriveReport, SerialAsPlainSignedDecimal)
{
    // The lowest 32-bit value is written as a subtraction because 2147483648 by itself does not
    // fit an int.
    const std::pair<int64_t, const char *> cases[] = {
        {0, "0"}, {305441741, "305441741"}, {-2147483647 - 1, "-2147483648"}};
    for (const auto &[serial, text] : cases) {
        FakeDriveSource source;
        source.drives['C'] = HealthyDrive();
        source.drives['C'].serial = serial;
        DiskFields fields;
        ReportDrive(source, "C", fields, kFormat); // no grouping, whatever the format
        EXPECT_EQ(fields.lblSN, text);
    }
}

} // namespace
