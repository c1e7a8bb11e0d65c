// The registry on Linux: a read-only view of HKEY_LOCAL_MACHINE.
//
// Rule: the view holds the keys SOFTWARE, SOFTWARE\Microsoft and SOFTWARE\Microsoft\Shared Tools,
// all without values, and, only while a system information program is installed, the key
// SOFTWARE\Microsoft\Shared Tools\MSINFO with the one value PATH: a REG_SZ holding that program's
// full path as the file system spells it, with its terminating zero byte. The program is the
// first of hardinfo2, hardinfo, kinfocenter and cpu-x (graphical viewers of the machine's
// hardware and system facts, in that order of preference) that is an executable regular file in
// one of the absolute directories of PATH, searched in PATH order; empty and relative entries of
// PATH are skipped, because the value must be a full path. gnome-system-monitor is not on the list:
// it shows processes and resource use, not the facts about the system.
//
// Every other key and value is missing, and so is everything under the other roots. Key and value
// names compare without regard to case, as the registry does. The view is read-only: an open
// that asks for more than read access (query value, enumerate subkeys, notify, read control)
// fails with access denied, as it does for a standard user.
#include "registry_linux.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

// Rights the view grants: KEY_READ, plus the flags that choose a registry view and the request
// for whatever is allowed, which all come down to reading here.
constexpr std::uint32_t KEY_WOW64_64KEY = 0x0100;
constexpr std::uint32_t KEY_WOW64_32KEY = 0x0200;
constexpr std::uint32_t MAXIMUM_ALLOWED = 0x02000000;
constexpr std::uint32_t GrantedAccess =
    Reg::KEY_READ | KEY_WOW64_64KEY | KEY_WOW64_32KEY | MAXIMUM_ALLOWED;

// The predefined roots (HKEY_CLASSES_ROOT to HKEY_CURRENT_USER_LOCAL_SETTINGS).
bool isPredefinedRoot(RegHandle h)
{
    return h >= 0x80000000u && h <= 0x80000007u;
}

const QList<QByteArray> &toolKeyParts()
{
    static const QList<QByteArray> parts = {"SOFTWARE", "Microsoft", "Shared Tools", "MSINFO"};
    return parts;
}

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Splits a key name into its parts. One trailing backslash is allowed; an empty part anywhere
// else, and a zero byte, make the name one that no key has.
std::optional<QList<QByteArray>> splitKeyName(const QByteArray &name)
{
    QList<QByteArray> parts;
    if (name.isEmpty())
        return parts;
    if (name.contains('\0'))
        return std::nullopt;
    QByteArray body = name.endsWith('\\') ? name.chopped(1) : name;
    for (const QByteArray &part : body.split('\\')) {
        if (part.isEmpty())
            return std::nullopt;
        parts.append(part);
    }
    return parts;
}

// The view's keys are the tool's key and the keys above it.
bool isPrefixOfToolKey(const QList<QByteArray> &parts)
{
    const QList<QByteArray> &tool = toolKeyParts();
    if (parts.size() > tool.size())
        return false;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!sameName(parts[i], tool[i]))
            return false;
    }
    return true;
}

bool isExecutableFile(const QByteArray &path)
{
    struct stat st {
    };
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.constData(), X_OK) == 0;
}

} // namespace

LinuxRegistry::LinuxRegistry() = default;

LinuxRegistry::LinuxRegistry(QByteArray searchPath) : m_searchPath(std::move(searchPath)) {}

QList<QByteArray> LinuxRegistry::SysInfoTools()
{
    return {"hardinfo2", "hardinfo", "kinfocenter", "cpu-x"};
}

std::optional<QByteArray> LinuxRegistry::FindSysInfoTool(const QByteArray &searchPath)
{
    const QList<QByteArray> dirs = searchPath.split(':');
    for (const QByteArray &tool : SysInfoTools()) {
        for (const QByteArray &dir : dirs) {
            if (!dir.startsWith('/') || dir.contains('\0'))
                continue;
            QByteArray candidate = dir.endsWith('/') ? dir + tool : dir + '/' + tool;
            if (isExecutableFile(candidate))
                return candidate;
        }
    }
    return std::nullopt;
}

QByteArray LinuxRegistry::searchPath() const
{
    if (m_searchPath)
        return *m_searchPath;
    const char *path = std::getenv("PATH");
    return path ? QByteArray(path) : QByteArray();
}

std::int32_t LinuxRegistry::RegOpenKeyExA(RegHandle root, const QByteArray &subKey,
                                          std::uint32_t /*options*/, std::uint32_t samDesired,
                                          RegHandle &result)
{
    result = 0;
    QList<QByteArray> parts;
    if (root == Reg::HKEY_LOCAL_MACHINE) {
        // the root itself
    } else if (auto it = m_open.find(root); it != m_open.end()) {
        parts = it->second.parts;
    } else if (isPredefinedRoot(root)) {
        return Reg::ERROR_FILE_NOT_FOUND; // the view holds nothing under the other roots
    } else {
        return Reg::ERROR_INVALID_HANDLE;
    }

    std::optional<QList<QByteArray>> below = splitKeyName(subKey);
    if (!below)
        return Reg::ERROR_FILE_NOT_FOUND;
    parts.append(*below);
    if (!isPrefixOfToolKey(parts))
        return Reg::ERROR_FILE_NOT_FOUND;

    OpenKey key{parts, {}};
    if (parts.size() == toolKeyParts().size()) {
        std::optional<QByteArray> tool = FindSysInfoTool(searchPath());
        if (!tool)
            return Reg::ERROR_FILE_NOT_FOUND;
        key.toolPath = *tool;
    }

    if ((samDesired & ~GrantedAccess) != 0)
        return Reg::ERROR_ACCESS_DENIED;

    // Handles stay clear of 0 and of the predefined roots, and are never two open keys' at once.
    RegHandle handle = m_nextHandle;
    while (m_open.count(handle) != 0 || handle >= 0x80000000u || handle == 0)
        handle = handle >= 0x80000000u ? 0x100 : handle + 4;
    m_nextHandle = handle + 4;
    m_open[handle] = std::move(key);
    result = handle;
    return Reg::ERROR_SUCCESS;
}

std::int32_t LinuxRegistry::RegQueryValueExA(RegHandle key, const QByteArray &valueName,
                                             std::uint32_t &type, std::uint8_t *data,
                                             std::uint32_t &byteCount)
{
    const OpenKey *open = nullptr;
    if (auto it = m_open.find(key); it != m_open.end())
        open = &it->second;
    else if (!isPredefinedRoot(key))
        return Reg::ERROR_INVALID_HANDLE;

    if (!open || open->parts.size() != toolKeyParts().size() || !sameName(valueName, "PATH"))
        return Reg::ERROR_FILE_NOT_FOUND;

    // The text with its terminating zero, as the registry stores a REG_SZ.
    const QByteArray &path = open->toolPath;
    const std::uint32_t needed = static_cast<std::uint32_t>(path.size()) + 1;
    const std::uint32_t room = byteCount;
    byteCount = needed;
    type = Reg::REG_SZ;
    if (!data)
        return Reg::ERROR_SUCCESS;
    if (room < needed)
        return Reg::ERROR_MORE_DATA;
    std::memcpy(data, path.constData(), path.size());
    data[path.size()] = 0;
    return Reg::ERROR_SUCCESS;
}

std::int32_t LinuxRegistry::RegCloseKey(RegHandle key)
{
    if (isPredefinedRoot(key))
        return Reg::ERROR_SUCCESS;
    return m_open.erase(key) == 1 ? Reg::ERROR_SUCCESS : Reg::ERROR_INVALID_HANDLE;
}
