#pragma once

#include "registry_port.h"

#include <QByteArray>
#include <QList>

#include <map>
#include <optional>

// The registry as this program sees it on Linux: a read-only view of HKEY_LOCAL_MACHINE that
// holds one value, the System Information tool's path. See registry_linux.cpp for the rule.
class LinuxRegistry : public RegistryPort
{
public:
    // Searches the PATH of the environment, read afresh at every open.
    LinuxRegistry();
    // Searches `searchPath` (directories separated by colons, as in PATH) instead.
    explicit LinuxRegistry(QByteArray searchPath);

    std::int32_t RegOpenKeyExA(RegHandle root, const QByteArray &subKey, std::uint32_t options,
                               std::uint32_t samDesired, RegHandle &result) override;
    std::int32_t RegQueryValueExA(RegHandle key, const QByteArray &valueName, std::uint32_t &type,
                                  std::uint8_t *data, std::uint32_t &byteCount) override;
    std::int32_t RegCloseKey(RegHandle key) override;

    // The programs that count as the System Information tool, in the order they are preferred.
    static QList<QByteArray> SysInfoTools();

    // The full path of the first of SysInfoTools() found in `searchPath`: an executable regular
    // file in one of its absolute directories. Nothing when none is installed.
    static std::optional<QByteArray> FindSysInfoTool(const QByteArray &searchPath);

private:
    struct OpenKey {
        QList<QByteArray> parts; // the key's path below HKEY_LOCAL_MACHINE
        QByteArray toolPath;     // for the tool's key: the path found when it was opened
    };

    QByteArray searchPath() const;

    std::optional<QByteArray> m_searchPath;
    std::map<RegHandle, OpenKey> m_open;
    RegHandle m_nextHandle = 0x100;
};
