#include "drive_report.h"

#include "drive_source.h"
#include "regional_format.h"

// The report runs in continue-on-error mode: each step is tried on its own, and a failing step
// sets the report's error flag and lets the report go on with the next step. A test whose own
// evaluation fails counts as true.

namespace
{

std::string TypeText(const std::optional<DriveTypeCode> &code, bool &error)
{
    static const char *const texts[] = {"Unknow",  "Removable", "Hard Disk",
                                        "Network", "CD-ROM",    "RAM Disc"};
    for (int k = 0; k <= 5; ++k) {
        if (!code) {
            error = true; // the comparison itself fails, so its branch is taken
            return texts[k];
        }
        if (static_cast<int>(*code) == k)
            return texts[k];
    }
    return {};
}

// A size: one read for the test, another for the text. A failed second read writes
// nothing, so the field keeps the text it had.
void ShowSize(const std::optional<double> (&reads)[2], std::string &field,
              const RegionalFormat &format, bool &error)
{
    bool atLeastOneMb = true;
    if (reads[0])
        atLeastOneMb = *reads[0] / 1024.0 >= 1024.0;
    else
        error = true;

    if (!reads[1]) {
        error = true;
        return;
    }
    if (atLeastOneMb)
        field = format.formatNumber(*reads[1] / 1048576.0, 2) + " MB";
    else
        field = format.formatNumber(*reads[1] / 1024.0, 0) + " KB";
}

} // namespace

void ResolveDrive(DriveCalls &calls, const std::string &letter, const DriveProgress &progress)
{
    DriveFacts &facts = calls.facts;
    const auto came = [&] {
        if (progress)
            progress(facts);
    };
    calls.resolved = true;
    facts.fileSystem = calls.fileSystem != nullptr;
    if (!calls.fileSystem)
        return;

    // Resolving the letter is one step: a failed call skips the ones after it.
    facts.absolutePath = calls.fileSystem->GetAbsolutePathName(letter + ":\\");
    came();
    if (facts.absolutePath) {
        facts.driveName = calls.fileSystem->GetDriveName(*facts.absolutePath);
        came();
    }
    if (facts.driveName)
        calls.drive = calls.fileSystem->GetDrive(*facts.driveName);
    facts.drive = calls.drive != nullptr;
    if (calls.drive)
        facts.description = calls.drive->Description();
    came();
    if (!calls.drive)
        return;
    facts.type = calls.drive->DriveType();
    came();
}

void ReadDriveFacts(DriveCalls &calls, const DriveProgress &progress)
{
    DriveFacts &facts = calls.facts;
    const auto came = [&] {
        if (progress)
            progress(facts);
    };
    // A type that cannot be read ends the report before the drive's own facts.
    if (calls.drive && facts.type) {
        facts.serial = calls.drive->SerialNumber();
        came();
        // The sizes are read even when the medium is not ready.
        for (std::optional<double> &read : facts.available) {
            read = calls.drive->AvailableSpace();
            came();
        }
        for (std::optional<double> &read : facts.total) {
            read = calls.drive->TotalSize();
            came();
        }
    }
    calls.drive.reset();
    calls.fileSystem.reset();
}

DriveFacts GatherDriveFacts(std::unique_ptr<FileSystemObject> fileSystem, const std::string &letter,
                            const DriveProgress &progress)
{
    DriveCalls calls;
    calls.fileSystem = std::move(fileSystem);
    ResolveDrive(calls, letter, progress);
    ReadDriveFacts(calls, progress);
    return calls.facts;
}

std::string ApplyDriveFacts(const DriveFacts &facts, DiskFields &fields,
                            const RegionalFormat &format)
{
    bool error = false; // cleared at the start of each report, never during it
    if (!facts.fileSystem || !facts.drive || !facts.type)
        error = true;
    const std::string typeText = TypeText(facts.type, error);

    // Anything failed so far: the letter names no drive we can read.
    if (error) {
        fields.lblDrive = "not found";
        fields.lblSN.clear();
        fields.lblFree.clear();
        fields.lblTot.clear();
        return {};
    }

    fields.lblDrive = typeText;
    if (facts.serial)
        fields.lblSN = std::to_string(*facts.serial);
    else
        error = true;

    // Only the serial can have set the flag since the test above: the medium is not ready.
    if (error) {
        fields.lblSN = "Unit not ready";
        fields.lblFree.clear();
        fields.lblTot.clear();
    }

    // The sizes are tried even when the medium is not ready.
    ShowSize(facts.available, fields.lblFree, format, error);
    ShowSize(facts.total, fields.lblTot, format, error);
    return facts.description;
}

std::string ReportDrive(DriveSource &source, const std::string &letter, DiskFields &fields,
                        const RegionalFormat &format)
{
    return ApplyDriveFacts(GatherDriveFacts(source.CreateFileSystemObject(), letter), fields,
                           format);
}
