#pragma once

#include "platform_text.h"
#include "registry_port.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The registry as this program sees it on Linux: a read-only view of the machine's keys that
// holds one value, the System Information tool's path. See registry_linux.cpp for the rule.
// Its calls may come from several threads at once.
class LinuxRegistry : public RegistryPort
{
public:
    // Searches the PATH of the environment, read afresh at every open.
    LinuxRegistry();
    // Searches these directories instead.
    explicit LinuxRegistry(std::vector<std::string> searchPath);

    std::int32_t RegOpenKeyExA(RegHandle root, const std::string &subKey, std::uint32_t options,
                               std::uint32_t samDesired, RegHandle &result) override;
    std::int32_t RegQueryValueExA(RegHandle key, const std::string &valueName, std::uint32_t &type,
                                  std::uint8_t *data, std::uint32_t &byteCount) override;
    std::int32_t RegCloseKey(RegHandle key) override;

    // The programs that count as the System Information tool, in the order they are preferred.
    static std::vector<std::string> SysInfoTools();

    // The full path of the first of SysInfoTools() found in `searchPath`: an executable regular
    // file in one of its absolute directories. Nothing when none is installed.
    static std::optional<std::string> FindSysInfoTool(const std::vector<std::string> &searchPath);

private:
    struct OpenKey {
        std::vector<std::string> parts; // the key's path below the machine's root
        std::string toolPath;           // for the tool's key: the path found when it was opened
    };

    std::optional<std::vector<std::string>> m_searchPath;
    std::mutex m_mutex; // for the open keys
    std::map<RegHandle, OpenKey> m_open;
    RegHandle m_nextHandle = 0x100;
};

// How the view's texts become the launcher's. They are file names, and on Linux the launcher and
// the file probe take a file name's bytes as they are; a decoding for display (U+FFFD for what is
// not UTF-8) would break the path of a tool in a directory whose name is not UTF-8. So they pass
// unchanged.
class LinuxRegistryText : public PlatformText
{
public:
    std::string decode(std::string_view bytes) const override { return std::string(bytes); }
};
