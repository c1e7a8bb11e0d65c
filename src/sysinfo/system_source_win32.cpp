/*
 * Answers the snapshot's questions through Win32 calls and keeps no state between them. A failed
 * call comes back as nothing or as zeroed figures, never as an exception thrown here. The two
 * directory queries share directoryText and the two memory queries share memoryStatusEx. Texts are
 * returned as the 8-bit bytes the system wrote; decoding is left to the caller.
 */
#include "system_source_win32.h"

#include <windows.h>

#include <cstddef>

namespace
{

// Five 4-byte numbers and 128 characters of text. The call recognises the record by its size, so a
// different layout would be refused.
static_assert(sizeof(OSVERSIONINFOA) == 148);

// Shlwapi's version record; the toolchain's headers do not declare the call.
struct DllVersionRecord {
    // Tells DllGetVersion which form of the record it was handed, so it must be set before the
    // call.
    DWORD cbSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformID;
};
static_assert(sizeof(DllVersionRecord) == 20);
using DllGetVersionCall = HRESULT(CALLBACK *)(DllVersionRecord *);

// A directory call into the 255-character buffer; a longer path is fetched whole, for the
// snapshot's buffer rule to judge.
template <typename Call> std::optional<std::string> directoryText(Call call)
{
    std::string text(kSystemTextBufferChars, '\0');
    UINT n = call(text.data(), static_cast<UINT>(text.size()));
    if (n == 0)
        return std::nullopt;
    // A result below the buffer size is the length without the terminating zero; otherwise it is
    // the size needed, zero included. For a 300-character path the first call returns 301, the
    // buffer grows to 301, and the second call returns 300.
    if (n >= text.size()) {
        text.assign(n, '\0');
        n = call(text.data(), static_cast<UINT>(text.size()));
        // The directory is asked for twice, so the second answer is checked again; if it still
        // does not fit, the query counts as failed.
        if (n == 0 || n >= text.size())
            return std::nullopt;
    }
    text.resize(n);
    return text;
}

std::optional<MEMORYSTATUSEX> memoryStatusEx()
{
    MEMORYSTATUSEX status{};
    // GlobalMemoryStatusEx fails unless the record states its own size beforehand.
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return std::nullopt;
    return status;
}

} // namespace

std::optional<OsVersion> Win32SystemSource::osVersion()
{
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info))
        return std::nullopt;
    return OsVersion{info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber};
}

std::optional<std::string> Win32SystemSource::osName()
{
    return std::nullopt;
}

MemoryStatus Win32SystemSource::memoryStatus()
{
    const std::optional<MEMORYSTATUSEX> status = memoryStatusEx();
    if (!status)
        return {};
    return {status->ullTotalPhys, status->ullAvailPhys, status->ullTotalVirtual,
            status->ullAvailVirtual};
}

AvailableMemory Win32SystemSource::availableMemory()
{
    const std::optional<MEMORYSTATUSEX> status = memoryStatusEx();
    if (!status)
        return {};
    return {status->ullAvailPhys, status->ullAvailVirtual};
}

std::optional<ShellVersion> Win32SystemSource::shellLibraryVersion()
{
    const HMODULE shlwapi = LoadLibraryA("Shlwapi.dll");
    if (!shlwapi)
        return std::nullopt;
    // Through the one function type that converts to any other without a warning.
    const auto getVersion = reinterpret_cast<DllGetVersionCall>(
        reinterpret_cast<void (*)()>(GetProcAddress(shlwapi, "DllGetVersion")));
    // Stays empty when the library lacks the export, which the snapshot shows just as it shows a
    // zeroed record.
    std::optional<ShellVersion> version;
    if (getVersion) {
        DllVersionRecord record{};
        record.cbSize = sizeof record;
        // A failed call leaves the record zeroed, which is what is shown then.
        getVersion(&record);
        version = ShellVersion{record.dwMajorVersion, record.dwMinorVersion, record.dwBuildNumber};
    }
    // Balances LoadLibraryA on both paths. getVersion must not be called after this; the version
    // numbers are already copied out.
    FreeLibrary(shlwapi);
    return version;
}

std::optional<std::string> Win32SystemSource::computerName()
{
    std::string name(kSystemTextBufferChars, ' ');
    // On entry the room in the buffer, on success the characters written without the terminating
    // zero. The check against the buffer size means the resize below can only shorten the text.
    DWORD length = kSystemTextBufferChars;
    if (!GetComputerNameA(name.data(), &length) || length >= name.size())
        return std::nullopt;
    name.resize(length);
    return name;
}

std::optional<std::string> Win32SystemSource::windowsDirectory()
{
    return directoryText(
        [](char *buffer, UINT size) { return GetWindowsDirectoryA(buffer, size); });
}

std::optional<std::string> Win32SystemSource::systemDirectory()
{
    return directoryText([](char *buffer, UINT size) { return GetSystemDirectoryA(buffer, size); });
}
