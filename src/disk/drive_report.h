#pragma once

#include <string>

class DriveSource;
class RegionalFormat;

// The four value fields of the disk frame. A report writes only some of them; the others keep
// the text they had, so the caller passes in what the fields show now.
struct DiskFields {
    std::string lblDrive;
    std::string lblSN;
    std::string lblFree;
    std::string lblTot;
    bool operator==(const DiskFields &) const = default;
};

// Runs one drive report for `letter` (one upper-case letter) and updates `fields` as the report
// writes them; sizes are formatted by `format`. Returns the text for the disk fields' tooltip:
// the mount point and device behind the letter, or the empty text when the letter names no
// drive.
std::string ReportDrive(DriveSource &source, const std::string &letter, DiskFields &fields,
                        const RegionalFormat &format);
