#pragma once

#include "registry_port.h"

#include <QString>

class CommandLauncher;
class FileProbe;
class MessageBoxPort;

// How one registry lookup ended.
enum class KeyLookup {
    Found,    // the key was opened and the value read into KeyVal
    NotFound, // no such key or value, closed to us, too long, or of an unusable type; KeyVal empty
    NoData,   // the value exists but holds no bytes; KeyVal untouched. The launcher gives up on it
};

// Reads the value `SubKeyRef` of the key `KeyName` below `KeyRoot` as text. A text value (REG_SZ)
// becomes its bytes in the system's 8-bit encoding, one terminating zero byte dropped; a number
// (REG_DWORD) becomes its plain decimal digits, read as unsigned. Any other type, a number wider
// than 32 bits, and a value longer than the 1,024-byte buffer count as not found. The key is
// opened for reading only and closed again on every way out.
KeyLookup GetKeyValue(RegistryPort &registry, RegHandle KeyRoot, const QString &KeyName,
                      const QString &SubKeyRef, QString &KeyVal);

// The More System Info... command: looks the System Information tool up in the registry and
// launches it in a normal window, or shows "System Information Is Unavailable At This Time".
void StartSysInfo(RegistryPort &registry, FileProbe &fileProbe, CommandLauncher &launcher,
                  MessageBoxPort &messageBox);

// The registry entries the tool is looked up in, in the order they are tried.
namespace SysInfoKeys
{
inline constexpr const char *PathKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
inline constexpr const char *PathValue = "PATH";
inline constexpr const char *LocationKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
inline constexpr const char *LocationValue = "MSINFO";
inline constexpr const char *ToolFile = "\\MSINFO32.EXE";
inline constexpr const char *UnavailableText = "System Information Is Unavailable At This Time";
} // namespace SysInfoKeys
