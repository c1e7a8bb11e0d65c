#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "drive_source.h"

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

// What one report learned from the drive port, call by call in the report's order. A call that
// failed, that the report did not make (its step was skipped), or whose answer had not come when
// the report's time was up, leaves its fact empty.
struct DriveFacts {
    bool fileSystem = false; // a file-system object was made
    std::optional<std::string> absolutePath;
    std::optional<std::string> driveName;
    bool drive = false;      // GetDrive gave a drive object
    std::string description; // the drive's, for the disk fields' tooltip
    std::optional<DriveTypeCode> type;
    std::optional<int64_t> serial;
    // Each size is read twice, once for the test and once for the text.
    std::optional<double> available[2];
    std::optional<double> total[2];
    bool operator==(const DriveFacts &) const = default;
};

// Gets the facts as far as they have come after each call, so a report that cannot wait for the
// rest has them.
using DriveProgress = std::function<void(const DriveFacts &)>;

// A report's calls on the way: its objects and what they have given so far. The calls may be made
// in two parts, on two threads one after the other.
struct DriveCalls {
    std::unique_ptr<FileSystemObject> fileSystem; // null when none could be made
    std::unique_ptr<DriveObject> drive;           // declared after it: released first
    DriveFacts facts;
    bool resolved = false;
};

// The first part: GetAbsolutePathName, GetDriveName, GetDrive and DriveType for `letter` (one
// upper-case letter), in the report's order, each resolving call skipped once one failed.
void ResolveDrive(DriveCalls &calls, const std::string &letter, const DriveProgress &progress = {});
// The second: the drive's own facts, when it resolved to a drive with a type; then the drive
// object and the file-system object are released, in that order.
void ReadDriveFacts(DriveCalls &calls, const DriveProgress &progress = {});

// Both parts: a report's calls for `letter` on `fileSystem`.
DriveFacts GatherDriveFacts(std::unique_ptr<FileSystemObject> fileSystem, const std::string &letter,
                            const DriveProgress &progress = {});

// The report's steps over those facts: updates `fields` as the report writes them, sizes
// formatted by `format`. Returns the text for the disk fields' tooltip: the mount point and
// device behind the letter, or the empty text when the letter names no drive.
std::string ApplyDriveFacts(const DriveFacts &facts, DiskFields &fields,
                            const RegionalFormat &format);

// One whole report on the calling thread, waiting for the drive as long as it takes.
std::string ReportDrive(DriveSource &source, const std::string &letter, DiskFields &fields,
                        const RegionalFormat &format);
