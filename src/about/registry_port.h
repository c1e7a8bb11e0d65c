#pragma once

#include <cstdint>
#include <string>

// The three registry calls the System Information launcher reads the tool's location through.
// Handles, types, access masks and result codes have the values the classic registry API gives
// them, because the launcher's rules are written in those terms; their names are our own, so
// that no header of the platform's can turn one into a macro. A handle is as wide as a pointer,
// as a key handle is on 64-bit Windows; the predefined roots keep their 32-bit numbers.
using RegHandle = std::uintptr_t; // 0 is the null handle

namespace Reg
{
// The predefined root of the machine's keys.
inline constexpr RegHandle LocalMachine = 0x80000002;

// Value types.
inline constexpr std::uint32_t TypeText = 1;           // a zero-ended 8-bit text
inline constexpr std::uint32_t TypeExpandableText = 2; // a text with %variables% in it
inline constexpr std::uint32_t TypeBinary = 3;
inline constexpr std::uint32_t TypeDword = 4;     // a 32-bit number, least significant byte first
inline constexpr std::uint32_t TypeMultiText = 7; // several zero-ended texts

// Access masks: read control, query value, enumerate subkeys and notify.
inline constexpr std::uint32_t AccessRead = 0x20019;
// AccessRead plus set value, create subkey and create link.
inline constexpr std::uint32_t AccessReadWrite = 0x2003F;
inline constexpr std::uint32_t AccessAll = 0xF003F;

// Result codes.
inline constexpr std::int32_t Success = 0;
inline constexpr std::int32_t FileNotFound = 2;
inline constexpr std::int32_t AccessDenied = 5;
inline constexpr std::int32_t InvalidHandle = 6;
inline constexpr std::int32_t MoreData = 234;
} // namespace Reg

class RegistryPort
{
public:
    virtual ~RegistryPort() = default;

    // Opens the key `subKey` (8-bit text, parts separated by backslashes) below `root`, which is
    // a predefined root or a handle this port opened. Sets `result` to the new handle and returns
    // Reg::Success, or returns an error code and sets `result` to 0: Reg::FileNotFound when
    // there is no such key, Reg::AccessDenied when `samDesired` asks for rights the caller does
    // not have.
    virtual std::int32_t RegOpenKeyExA(RegHandle root, const std::string &subKey,
                                       std::uint32_t options, std::uint32_t samDesired,
                                       RegHandle &result) = 0;

    // Reads the value `valueName` (8-bit text) of an open key. `byteCount` holds the buffer's
    // size on entry and the value's size on return. When `data` is null only the size is
    // reported. Returns Reg::MoreData (with the size needed in `byteCount`) when the value does
    // not fit, and Reg::FileNotFound when there is no such value; `type` is set whenever the value
    // exists.
    virtual std::int32_t RegQueryValueExA(RegHandle key, const std::string &valueName,
                                          std::uint32_t &type, std::uint8_t *data,
                                          std::uint32_t &byteCount) = 0;

    // Closes a handle the port opened. Closing the null handle does nothing (and reports
    // Reg::InvalidHandle), as does closing a predefined root.
    virtual std::int32_t RegCloseKey(RegHandle key) = 0;
};
