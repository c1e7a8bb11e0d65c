#include "drive_report.h"

#include "drive_source.h"
#include "regional_format.h"

// The report runs in continue-on-error mode: each step is tried on its own, and a failing step
// sets the report's error flag and lets the report go on with the next step. A test whose own
// evaluation fails counts as true.

namespace
{

std::string TypeText(const std::optional<int> &code, bool &error)
{
    static const char *const texts[] = {"Unknow",  "Removable", "Hard Disk",
                                        "Network", "CD-ROM",    "RAM Disc"};
    for (int k = 0; k <= 5; ++k) {
        if (!code) {
            error = true; // the comparison itself fails, so its branch is taken
            return texts[k];
        }
        if (*code == k)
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

DriveFacts GatherDriveFacts(std::unique_ptr<FileSystemObject> fileSystem, const std::string &letter,
                            const std::function<void(const DriveFacts &)> &progress)
{
    DriveFacts facts;
    const auto came = [&] {
        if (progress)
            progress(facts);
    };
    facts.fileSystem = fileSystem != nullptr;
    if (!fileSystem)
        return facts;

    // Resolving the letter is one step: a failed call skips the ones after it.
    facts.absolutePath = fileSystem->GetAbsolutePathName(letter + ":\\");
    came();
    if (facts.absolutePath) {
        facts.driveName = fileSystem->GetDriveName(*facts.absolutePath);
        came();
    }
    // Declared after the file-system object, so it is released first.
    std::unique_ptr<DriveObject> drive;
    if (facts.driveName)
        drive = fileSystem->GetDrive(*facts.driveName);
    facts.drive = drive != nullptr;
    if (drive)
        facts.description = drive->Description();
    came();
    if (!drive)
        return facts;

    facts.type = drive->DriveType();
    came();
    // A type that cannot be read ends the report before the drive's own facts.
    if (!facts.type)
        return facts;

    facts.serial = drive->SerialNumber();
    came();
    // The sizes are read even when the medium is not ready.
    for (std::optional<double> &read : facts.available) {
        read = drive->AvailableSpace();
        came();
    }
    for (std::optional<double> &read : facts.total) {
        read = drive->TotalSize();
        came();
    }
    return facts;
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
