#pragma once

#include <QByteArray>

#include <cstdint>

// The three registry calls the System Information launcher reads the tool's location through.
// Handles, types, access masks and result codes have the values the classic registry API gives
// them, because the launcher's rules are written in those terms.
using RegHandle = std::uint32_t; // 0 is the null handle

namespace Reg
{
inline constexpr RegHandle HKEY_LOCAL_MACHINE = 0x80000002;

// Value types.
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;

// Access masks: read control, query value, enumerate subkeys and notify.
inline constexpr std::uint32_t KEY_READ = 0x20019;
// KEY_READ plus set value, create subkey and create link.
inline constexpr std::uint32_t KEY_READ_WRITE = 0x2003F;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;

// Result codes.
inline constexpr std::int32_t ERROR_SUCCESS = 0;
inline constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::int32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::int32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::int32_t ERROR_MORE_DATA = 234;
} // namespace Reg

class RegistryPort
{
public:
    virtual ~RegistryPort() = default;

    // Opens the key `subKey` (8-bit text, parts separated by backslashes) below `root`, which is
    // a predefined root or a handle this port opened. Sets `result` to the new handle and returns
    // ERROR_SUCCESS, or returns an error code and sets `result` to 0: ERROR_FILE_NOT_FOUND when
    // there is no such key, ERROR_ACCESS_DENIED when `samDesired` asks for rights the caller does
    // not have.
    virtual std::int32_t RegOpenKeyExA(RegHandle root, const QByteArray &subKey,
                                       std::uint32_t options, std::uint32_t samDesired,
                                       RegHandle &result) = 0;

    // Reads the value `valueName` of an open key. `byteCount` holds the buffer's size on entry
    // and the value's size on return. When `data` is null only the size is reported. Returns
    // ERROR_MORE_DATA (with the size needed in `byteCount`) when the value does not fit, and
    // ERROR_FILE_NOT_FOUND when there is no such value; `type` is set whenever the value exists.
    virtual std::int32_t RegQueryValueExA(RegHandle key, const QByteArray &valueName,
                                          std::uint32_t &type, std::uint8_t *data,
                                          std::uint32_t &byteCount) = 0;

    // Closes a handle the port opened. Closing the null handle does nothing (and reports
    // ERROR_INVALID_HANDLE), as does closing a predefined root.
    virtual std::int32_t RegCloseKey(RegHandle key) = 0;
};
