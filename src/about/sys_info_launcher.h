#pragma once

#include "registry_port.h"

#include <string>

class CommandLauncher;
class FileProbe;
class MessageBoxPort;
class PlatformText;

// How one registry lookup ended.
enum class KeyLookup {
    Found,    // the key was opened and the value read into KeyVal
    NotFound, // no such key or value, closed to us, too long, or of an unusable type; KeyVal empty
    NoData,   // the value exists but holds no bytes; KeyVal untouched. The launcher gives up on it
};

// Reads the value `SubKeyRef` of the key `KeyName` below `KeyRoot` as text. A text value
// becomes its 8-bit bytes, one terminating zero byte dropped, decoded through `registryText`; a
// number (Reg::TypeDword) becomes its plain decimal digits, read as unsigned. Any other type, a
// number wider than 32 bits, and a value longer than the 1,024-byte buffer count as not found.
// The key is opened for reading only and closed again on every way out. KeyName and SubKeyRef go
// to the registry as they are: the names the program asks for are ASCII, the same in every 8-bit
// encoding.
KeyLookup GetKeyValue(RegistryPort &registry, const PlatformText &registryText, RegHandle KeyRoot,
                      const std::string &KeyName, const std::string &SubKeyRef,
                      std::string &KeyVal);

// The More System Info... command: looks the System Information tool up in the registry and
// launches it in a normal window, or shows "System Information Is Unavailable At This Time".
// `registryText` decodes the registry's 8-bit texts into what the file probe and the launcher
// take.
void StartSysInfo(RegistryPort &registry, const PlatformText &registryText, FileProbe &fileProbe,
                  CommandLauncher &launcher, MessageBoxPort &messageBox);
// Its look-up and launch alone: true when the tool was started, false when the message is due.
// The look-up and the launch may wait for a filesystem as long as it takes.
bool LaunchSysInfo(RegistryPort &registry, const PlatformText &registryText, FileProbe &fileProbe,
                   CommandLauncher &launcher);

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
