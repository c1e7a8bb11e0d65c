#pragma once

#include "registry_port.h"

// The real registry through the advapi32 calls of the same names, with the program's handles
// being the system's own: an opened key's HKEY as it is, a predefined root by its number. A
// 32-bit program on 64-bit Windows sees the 32-bit view of the machine's software keys and a
// 64-bit program the native one, as every program of its kind does.
class Win32Registry : public RegistryPort
{
public:
    std::int32_t RegOpenKeyExA(RegHandle root, const std::string &subKey, std::uint32_t options,
                               std::uint32_t samDesired, RegHandle &result) override;
    std::int32_t RegQueryValueExA(RegHandle key, const std::string &valueName, std::uint32_t &type,
                                  std::uint8_t *data, std::uint32_t &byteCount) override;
    std::int32_t RegCloseKey(RegHandle key) override;
};
