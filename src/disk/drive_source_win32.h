#pragma once

#include "drive_source.h"

// The drive port through the scripting runtime's file-system object ("Scripting.FileSystemObject"),
// called by name through its automation interface: each report creates one object, resolves the
// letter to a drive object with GetAbsolutePathName, GetDriveName and GetDrive, reads DriveType,
// SerialNumber, AvailableSpace and TotalSize, and releases the drive object and then the
// file-system object (the report's order). Each object holds the thread's COM apartment while it
// lives, so a report works whether or not the program has entered one.
class Win32DriveSource : public DriveSource
{
public:
    std::unique_ptr<FileSystemObject> CreateFileSystemObject() override;
};
