#include "registry_win32.h"

#include <windows.h>

#include <cstdint>

namespace
{

static_assert(sizeof(HKEY) == sizeof(RegHandle), "the program's handles are the system's");

// The predefined roots (HKEY_CLASSES_ROOT and the rest) by their 32-bit numbers, which is how the
// port names them; they are not the program's to close.
bool isPredefinedRoot(RegHandle handle)
{
    return handle >= 0x80000000u && handle <= 0x80000006u;
}

HKEY systemHandle(RegHandle handle)
{
    // winreg.h makes a root's handle from its number as a signed 32-bit value, so on 64-bit
    // Windows HKEY_LOCAL_MACHINE is 0xFFFFFFFF80000002: the number is widened with its sign.
    if (isPredefinedRoot(handle))
        return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(
            static_cast<LONG>(static_cast<std::uint32_t>(handle))));
    return reinterpret_cast<HKEY>(handle);
}

// An opened key's handle, whole. It never reads as a root: handles of opened keys are small
// numbers, far below the roots' range.
RegHandle programHandle(HKEY key)
{
    return reinterpret_cast<RegHandle>(key);
}

} // namespace

std::int32_t Win32Registry::RegOpenKeyExA(RegHandle root, const std::string &subKey,
                                          std::uint32_t options, std::uint32_t samDesired,
                                          RegHandle &result)
{
    HKEY key = nullptr;
    const LONG status =
        ::RegOpenKeyExA(systemHandle(root), subKey.c_str(), options, samDesired, &key);
    result = status == ERROR_SUCCESS ? programHandle(key) : 0;
    return status;
}

std::int32_t Win32Registry::RegQueryValueExA(RegHandle key, const std::string &valueName,
                                             std::uint32_t &type, std::uint8_t *data,
                                             std::uint32_t &byteCount)
{
    DWORD valueType = 0;
    DWORD count = byteCount;
    const LONG status =
        ::RegQueryValueExA(systemHandle(key), valueName.c_str(), nullptr, &valueType, data, &count);
    type = valueType;
    byteCount = count;
    return status;
}

std::int32_t Win32Registry::RegCloseKey(RegHandle key)
{
    if (key == 0 || isPredefinedRoot(key))
        return Reg::InvalidHandle;
    return ::RegCloseKey(systemHandle(key));
}
