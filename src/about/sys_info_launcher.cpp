#include "sys_info_launcher.h"

#include "command_launch.h"
#include "file_probe.h"
#include "message_box.h"
#include "platform_text.h"

#include <array>
#include <cstdint>

namespace
{

constexpr std::uint32_t BufferBytes = 1024;

// A number value: its bytes least significant first. Zero high bytes do not change the value; a
// value that needs more than 32 bits is no number the program can read.
bool dwordText(const std::uint8_t *bytes, std::uint32_t count, std::string &text)
{
    while (count > 0 && bytes[count - 1] == 0)
        --count;
    if (count > 4)
        return false;
    std::uint32_t value = 0;
    for (std::uint32_t i = count; i > 0; --i)
        value = (value << 8) | bytes[i - 1];
    text = std::to_string(value);
    return true;
}

} // namespace

KeyLookup GetKeyValue(RegistryPort &registry, const PlatformText &registryText, RegHandle KeyRoot,
                      const std::string &KeyName, const std::string &SubKeyRef, std::string &KeyVal)
{
    RegHandle hKey = 0;
    auto failure = [&] {
        KeyVal.clear();
        registry.RegCloseKey(hKey); // still null when the open failed; that close does nothing
        return KeyLookup::NotFound;
    };

    // Read access only: a key the user may read but not change still yields its value.
    if (registry.RegOpenKeyExA(KeyRoot, KeyName, 0, Reg::AccessRead, hKey) != Reg::Success) {
        hKey = 0;
        return failure();
    }

    std::array<std::uint8_t, BufferBytes> buffer{};
    std::uint32_t byteCount = BufferBytes;
    std::uint32_t type = 0;
    if (registry.RegQueryValueExA(hKey, SubKeyRef, type, buffer.data(), byteCount) != Reg::Success)
        return failure();
    if (byteCount > BufferBytes) // a port that claims more than it could have written
        return failure();

    if (byteCount == 0) {
        registry.RegCloseKey(hKey);
        return KeyLookup::NoData;
    }

    // One terminating zero byte is dropped; a value stored without one keeps every byte.
    std::uint32_t kept = buffer[byteCount - 1] == 0 ? byteCount - 1 : byteCount;

    switch (type) {
    case Reg::TypeText:
        KeyVal = registryText.decode(
            std::string_view(reinterpret_cast<const char *>(buffer.data()), kept));
        break;
    case Reg::TypeDword:
        if (!dwordText(buffer.data(), kept, KeyVal))
            return failure();
        break;
    default:
        // An expandable string, binary data and the like name no path the program may launch.
        return failure();
    }

    registry.RegCloseKey(hKey);
    return KeyLookup::Found;
}

bool LaunchSysInfo(RegistryPort &registry, const PlatformText &registryText, FileProbe &fileProbe,
                   CommandLauncher &launcher)
{
    std::string path;
    switch (GetKeyValue(registry, registryText, Reg::LocalMachine, SysInfoKeys::PathKey,
                        SysInfoKeys::PathValue, path)) {
    case KeyLookup::Found:
        // The full path as read, unquoted: the launcher finds the program in it even when it has
        // blanks. A launch that fails ends the search here.
        return launcher.Launch(path, WindowStyle::NormalFocus).started;
    case KeyLookup::NoData:
        return false;
    case KeyLookup::NotFound:
        break;
    }

    if (GetKeyValue(registry, registryText, Reg::LocalMachine, SysInfoKeys::LocationKey,
                    SysInfoKeys::LocationValue, path) != KeyLookup::Found)
        return false;
    // An empty directory would make the name below relative to wherever the program runs: a
    // tool nobody put there.
    if (path.empty())
        return false;
    path += SysInfoKeys::ToolFile;
    if (!fileProbe.isOrdinaryFile(path))
        return false;
    return launcher.Launch(path, WindowStyle::NormalFocus).started;
}

void StartSysInfo(RegistryPort &registry, const PlatformText &registryText, FileProbe &fileProbe,
                  CommandLauncher &launcher, MessageBoxPort &messageBox)
{
    if (!LaunchSysInfo(registry, registryText, fileProbe, launcher))
        messageBox.MsgBox(SysInfoKeys::UnavailableText, MsgBoxStyle::OkOnly);
}
