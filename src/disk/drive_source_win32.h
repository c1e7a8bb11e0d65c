#pragma once

#include "drive_source.h"

#include <functional>
#include <memory>

struct IDispatch;

// The drive port through the scripting runtime's file-system object ("Scripting.FileSystemObject"),
// called by name through its automation interface: each report creates one object, resolves the
// letter to a drive object with GetAbsolutePathName, GetDriveName and GetDrive, reads DriveType,
// SerialNumber, AvailableSpace and TotalSize, and releases the drive object and then the
// file-system object (the report's order). Each property is asked once per drive object; a
// second read in the same report gets the same answer.
//
// The calls wait for the drive as long as it takes (a share whose server went away); the report
// makes them on a thread of its own (DriveReports). The runtime's object is made at the first
// call, on the thread that makes the calls, in the multithreaded COM apartment (entered there for
// the object's life, unless the thread is in an apartment already); the drive object must go
// before its file-system object, on that same thread.
class Win32DriveSource : public DriveSource
{
public:
    struct Options {
        // Makes the file-system object (a new reference) on the calling thread, inside its
        // apartment. Unset: the scripting runtime's, from its ProgID. (Tests.)
        std::function<IDispatch *()> createObject;
    };

    Win32DriveSource();
    explicit Win32DriveSource(Options options);
    ~Win32DriveSource() override;

    std::unique_ptr<FileSystemObject> CreateFileSystemObject() override;

private:
    std::function<IDispatch *()> m_createObject;
};
