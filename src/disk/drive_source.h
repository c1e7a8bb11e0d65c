#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// What a drive report needs from the machine: a file-system object made anew for each report,
// which resolves a drive letter to a drive object. Every call can fail on its own; a failure is
// an empty optional or a null object, never an exception. Texts are UTF-8.
//
// The calls of the objects may wait for the drive as long as it takes (a share whose server went
// away, a disk that stopped answering), so the report makes them on a thread of its own
// (DriveReports): a file-system object and its drives may be used and released on another thread
// than the one that made them, and may outlive the source.

// Drive type codes, as the report's type table numbers them.
enum class DriveTypeCode : int {
    Unknown = 0,
    Removable = 1,
    Fixed = 2,
    Network = 3,
    CdRom = 4,
    RamDisk = 5,
};

// One drive as the file-system object found it.
class DriveObject
{
public:
    virtual ~DriveObject() = default;
    virtual std::optional<DriveTypeCode> DriveType() = 0;
    // Fails when the drive's medium is not ready.
    virtual std::optional<int64_t> SerialNumber() = 0;
    // Byte counts as floating-point numbers, as the scripting runtime gives them: a size past 64
    // bits (blocks times the block size of a large filesystem) keeps its true magnitude.
    virtual std::optional<double> AvailableSpace() = 0; // bytes the user may still write
    virtual std::optional<double> TotalSize() = 0;      // bytes
    // A short text for the disk fields' tooltip: the mount point and device behind the letter.
    // Known once the drive is resolved; never waits for the drive.
    virtual std::string Description() const = 0;

    // Waits at most until `until` for the drive's own facts (its serial number and sizes); true
    // once reading them will not wait. A drive that cannot bound the wait says false at once, and
    // its facts are read where waiting holds nobody up.
    virtual bool FactsReady(std::chrono::steady_clock::time_point until)
    {
        (void)until;
        return false;
    }
};

class FileSystemObject
{
public:
    virtual ~FileSystemObject() = default;
    virtual std::optional<std::string> GetAbsolutePathName(const std::string &path) = 0;
    virtual std::optional<std::string> GetDriveName(const std::string &path) = 0;
    // Null when the name names no drive on the machine.
    virtual std::unique_ptr<DriveObject> GetDrive(const std::string &driveName) = 0;
};

class DriveSource
{
public:
    virtual ~DriveSource() = default;
    // Null when no file-system object can be made. One report makes one, and its end releases
    // it. Never waits: whatever may wait is left to the object's calls.
    virtual std::unique_ptr<FileSystemObject> CreateFileSystemObject() = 0;

    // True when resolving a letter and reading the drive's type never wait (they read what the
    // system holds at hand), so that a window may make those calls on its own thread and bound
    // the wait for the rest with FactsReady.
    virtual bool ResolvesAtOnce() const { return false; }
};
