#include "sys_info_launcher.h"

#include "command_launch.h"
#include "file_probe.h"
#include "message_box.h"

#include <array>
#include <cstdint>

namespace
{

constexpr std::uint32_t BufferBytes = 1024;

// A number value: its bytes least significant first. Zero high bytes do not change the value; a
// value that needs more than 32 bits is no number the program can read.
bool dwordText(const std::uint8_t *bytes, std::uint32_t count, QString &text)
{
    while (count > 0 && bytes[count - 1] == 0)
        --count;
    if (count > 4)
        return false;
    std::uint32_t value = 0;
    for (std::uint32_t i = count; i > 0; --i)
        value = (value << 8) | bytes[i - 1];
    text = QString::number(value);
    return true;
}

} // namespace

KeyLookup GetKeyValue(RegistryPort &registry, RegHandle KeyRoot, const QString &KeyName,
                      const QString &SubKeyRef, QString &KeyVal)
{
    RegHandle hKey = 0;
    auto failure = [&] {
        KeyVal.clear();
        registry.RegCloseKey(hKey); // still null when the open failed; that close does nothing
        return KeyLookup::NotFound;
    };

    // Read access only: a key the user may read but not change still yields its value.
    if (registry.RegOpenKeyExA(KeyRoot, KeyName.toLocal8Bit(), 0, Reg::KEY_READ, hKey) !=
        Reg::ERROR_SUCCESS) {
        hKey = 0;
        return failure();
    }

    std::array<std::uint8_t, BufferBytes> buffer{};
    std::uint32_t byteCount = BufferBytes;
    std::uint32_t type = 0;
    if (registry.RegQueryValueExA(hKey, SubKeyRef.toLocal8Bit(), type, buffer.data(), byteCount) !=
        Reg::ERROR_SUCCESS)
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
    case Reg::REG_SZ:
        KeyVal = QString::fromLocal8Bit(reinterpret_cast<const char *>(buffer.data()),
                                        static_cast<qsizetype>(kept));
        break;
    case Reg::REG_DWORD:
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

void StartSysInfo(RegistryPort &registry, FileProbe &fileProbe, CommandLauncher &launcher,
                  MessageBoxPort &messageBox)
{
    auto tryLaunch = [&]() -> bool {
        QString path;
        switch (GetKeyValue(registry, Reg::HKEY_LOCAL_MACHINE,
                            QString::fromLatin1(SysInfoKeys::PathKey),
                            QString::fromLatin1(SysInfoKeys::PathValue), path)) {
        case KeyLookup::Found:
            // The full path as read, unquoted: the launcher finds the program in it even when it
            // has blanks. A launch that fails ends the search here.
            return launcher.Launch(path.toStdString(), WindowStyle::NormalFocus).started;
        case KeyLookup::NoData:
            return false;
        case KeyLookup::NotFound:
            break;
        }

        if (GetKeyValue(registry, Reg::HKEY_LOCAL_MACHINE,
                        QString::fromLatin1(SysInfoKeys::LocationKey),
                        QString::fromLatin1(SysInfoKeys::LocationValue), path) != KeyLookup::Found)
            return false;
        // An empty directory would make the name below relative to wherever the program runs:
        // a tool nobody put there.
        if (path.isEmpty())
            return false;
        path += QString::fromLatin1(SysInfoKeys::ToolFile);
        if (!fileProbe.isOrdinaryFile(path))
            return false;
        return launcher.Launch(path.toStdString(), WindowStyle::NormalFocus).started;
    };

    if (!tryLaunch())
        messageBox.MsgBox(SysInfoKeys::UnavailableText, MsgBoxStyle::OkOnly);
}
