#pragma once

#include "drive_source.h"

#include <chrono>
#include <functional>
#include <memory>

struct IDispatch;
struct Win32DriveState;

// The drive port through the scripting runtime's file-system object ("Scripting.FileSystemObject"),
// called by name through its automation interface: each report creates one object, resolves the
// letter to a drive object with GetAbsolutePathName, GetDriveName and GetDrive, reads DriveType,
// SerialNumber, AvailableSpace and TotalSize, and releases the drive object and then the
// file-system object (the report's order).
//
// No drive may hold the window: a share whose server went away, a disk that stopped answering.
// So a report's calls are made in one query on a thread of their own (TimedGather), with one
// budget for the whole report (500 ms from the making of its file-system object), and the
// report's steps read what the query found within it: a drive whose type came but whose own
// facts did not shows as not ready, one that did not even resolve as not found. A query past
// its budget is left to end in the background; until it does, its drive is stuck, and later
// reports start nothing for it and read what that query has found so far.
class Win32DriveSource : public DriveSource
{
public:
    struct Options {
        // The longest a report waits for its drive, from the moment its file-system object is
        // made.
        std::chrono::milliseconds reportBudget{500};
        // Makes the file-system object (a new reference) on the query's thread, inside its
        // apartment. Unset: the scripting runtime's, from its ProgID. (Tests.)
        std::function<IDispatch *()> createObject;
    };

    Win32DriveSource();
    explicit Win32DriveSource(Options options);
    // Queries still running go on without it and end on their own.
    ~Win32DriveSource() override;

    std::unique_ptr<FileSystemObject> CreateFileSystemObject() override;

    // Queries still running: those past their report's budget, left to end in the background.
    int PendingQueries() const;

private:
    std::shared_ptr<Win32DriveState> m_state;
};
