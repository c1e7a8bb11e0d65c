#pragma once

#include "drive_source.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

struct IDispatch;

// The drive port through the scripting runtime's file-system object ("Scripting.FileSystemObject"),
// called by name through its automation interface: each report creates one object, resolves the
// letter to a drive object with GetAbsolutePathName, GetDriveName and GetDrive, reads DriveType,
// SerialNumber, AvailableSpace and TotalSize, and releases the drive object and then the
// file-system object (the report's order). Each property is asked once per drive object; a
// second read in the same report gets the same answer. The registry's answers on where the
// runtime lives (its class for the ProgID, the class's factory) are kept by the source for its
// later reports; each report still gets an object of its own.
//
// Resolving a letter and reading a drive's type and serial number each cost a trip through the
// system's mount manager (under Wine about a millisecond each), several times what the rest of
// the idle window's tick costs. So the source keeps what a report found (the path methods'
// answers, and a drive's object with its type and serial number) for the reports of the next
// `keepFor`, which ask the kept drive only for its sizes. A size the drive fails to give (its
// medium taken out, the drive gone) lets go of everything kept, so the next report resolves the
// letter anew. Only a drive whose serial number came is kept: one without its medium is asked in
// full each time. Kept objects serve any thread in the multithreaded apartment, which the source
// holds up meanwhile; reports on threads in a single-threaded one neither keep nor use them.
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
        // The ProgID whose objects the reports make. (Tests.)
        std::wstring progId = L"Scripting.FileSystemObject";
        // How long a report's answers serve the reports after it; zero: not at all.
        std::chrono::milliseconds keepFor = KeepFor;
    };

    // A medium changed or a drive remapped behind the same letter with no failed size in between
    // (within a tick) shows within this.
    static constexpr std::chrono::milliseconds KeepFor{60000};

    Win32DriveSource();
    explicit Win32DriveSource(Options options);
    ~Win32DriveSource() override;

    std::unique_ptr<FileSystemObject> CreateFileSystemObject() override;

    class Runtime; // what the reports share

private:
    std::function<IDispatch *()> m_createObject;
    std::shared_ptr<Runtime> m_runtime; // shared with the file-system objects
};
