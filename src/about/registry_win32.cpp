#include "registry_win32.h"

#include <windows.h>

#include <cstdint>

namespace
{

static_assert(sizeof(HKEY) == sizeof(RegHandle), "the program's handles are the system's");
// Reg::LocalMachine is HKEY_LOCAL_MACHINE's value, so the roots pass as they are.

HKEY systemHandle(RegHandle handle)
{
    return reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(handle));
}

RegHandle programHandle(HKEY key)
{
    return static_cast<RegHandle>(reinterpret_cast<std::uintptr_t>(key));
}

// The predefined roots (HKEY_CLASSES_ROOT and the rest) are not the program's to close.
bool isPredefinedRoot(RegHandle handle)
{
    return handle >= 0x80000000u && handle <= 0x80000006u;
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
