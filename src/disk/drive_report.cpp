#include "drive_report.h"

#include "drive_source.h"
#include "regional_format.h"

#include <optional>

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
void ShowSize(DriveObject &drive, std::optional<uint64_t> (DriveObject::*read)(),
              std::string &field, const RegionalFormat &format, bool &error)
{
    const std::optional<uint64_t> tested = (drive.*read)();
    bool atLeastOneMb = true;
    if (tested)
        atLeastOneMb = static_cast<double>(*tested) / 1024.0 >= 1024.0;
    else
        error = true;

    const std::optional<uint64_t> bytes = (drive.*read)();
    if (!bytes) {
        error = true;
        return;
    }
    if (atLeastOneMb)
        field = format.formatNumber(static_cast<double>(*bytes) / 1048576.0, 2) + " MB";
    else
        field = format.formatNumber(static_cast<double>(*bytes) / 1024.0, 0) + " KB";
}

} // namespace

std::string ReportDrive(DriveSource &source, const std::string &letter, DiskFields &fields,
                        const RegionalFormat &format)
{
    bool error = false; // cleared at the start of each report, never during it

    // Declared before the drive object, so the drive is released first.
    std::unique_ptr<FileSystemObject> fso = source.CreateFileSystemObject();
    if (!fso)
        error = true;

    // Resolving the letter is one step: a failed call skips the ones after it.
    std::unique_ptr<DriveObject> drive;
    if (fso) {
        const std::optional<std::string> absolute = fso->GetAbsolutePathName(letter + ":\\");
        const std::optional<std::string> name =
            absolute ? fso->GetDriveName(*absolute) : std::nullopt;
        if (name)
            drive = fso->GetDrive(*name);
    }
    if (!drive)
        error = true;

    std::optional<int> typeCode;
    if (drive)
        typeCode = drive->DriveType();
    if (!typeCode)
        error = true;

    const std::string typeText = TypeText(typeCode, error);

    // Anything failed so far: the letter names no drive we can read.
    if (error) {
        fields.lblDrive = "not found";
        fields.lblSN.clear();
        fields.lblFree.clear();
        fields.lblTot.clear();
        return {};
    }

    fields.lblDrive = typeText;
    if (const std::optional<int64_t> serial = drive->SerialNumber())
        fields.lblSN = std::to_string(*serial);
    else
        error = true;

    // Only the serial can have set the flag since the test above: the medium is not ready.
    if (error) {
        fields.lblSN = "Unit not ready";
        fields.lblFree.clear();
        fields.lblTot.clear();
    }

    // The sizes are tried even when the medium is not ready.
    ShowSize(*drive, &DriveObject::AvailableSpace, fields.lblFree, format, error);
    ShowSize(*drive, &DriveObject::TotalSize, fields.lblTot, format, error);

    // The drive object and then the file-system object are released on the way out.
    return drive->Description();
}
