// The registry on Linux: a read-only view of the machine's keys (the root Reg::LocalMachine).
//
// Rule: the view holds the keys SOFTWARE, SOFTWARE\Microsoft and SOFTWARE\Microsoft\Shared Tools,
// all without values, and, only while a system information program is installed, the key
// SOFTWARE\Microsoft\Shared Tools\MSINFO with the one value PATH: a text value holding that
// program's full path as the file system spells it, byte for byte, with its terminating zero byte.
// The program is the first of hardinfo2, hardinfo, kinfocenter and cpu-x (graphical viewers of the
// machine's hardware and system facts, in that order of preference) that is an executable regular
// file for our effective ids in one of the absolute directories of PATH, searched in PATH order;
// empty and relative entries of PATH are skipped, because the value must be a full path. With
// PATH unset, the system's default path is searched, as the launcher does. gnome-system-monitor
// is not on the list: it shows processes and resource use, not the facts about the system.
//
// Every other key and value is missing, and so is everything under the other roots. Key and value
// names compare without regard to case, as the registry does. The view is read-only: an open
// that asks for more than read access (query value, enumerate subkeys, notify, read control)
// fails with access denied, as it does for a standard user.
#include "registry_linux.h"

#include "posixio.h"

#include <cstring>
#include <utility>

namespace
{

// Rights the view grants: read access, plus the flags that choose a registry view and the request
// for whatever is allowed, which all come down to reading here.
constexpr std::uint32_t AccessWow64Key64 = 0x0100;
constexpr std::uint32_t AccessWow64Key32 = 0x0200;
constexpr std::uint32_t AccessMaximumAllowed = 0x02000000;
constexpr std::uint32_t GrantedAccess =
    Reg::AccessRead | AccessWow64Key64 | AccessWow64Key32 | AccessMaximumAllowed;

// The predefined roots (the classes root to the current user's local settings).
bool isPredefinedRoot(RegHandle h)
{
    return h >= 0x80000000u && h <= 0x80000007u;
}

const std::vector<std::string> &toolKeyParts()
{
    static const std::vector<std::string> parts = {"SOFTWARE", "Microsoft", "Shared Tools",
                                                   "MSINFO"};
    return parts;
}

// Names compare as the registry compares them: letters without regard to case.
bool sameName(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Splits a key name into its parts. One trailing backslash is allowed; an empty part anywhere
// else, and a zero byte, make the name one that no key has.
std::optional<std::vector<std::string>> splitKeyName(const std::string &name)
{
    std::vector<std::string> parts;
    if (name.empty())
        return parts;
    if (name.find('\0') != std::string::npos)
        return std::nullopt;
    const std::string body = name.ends_with('\\') ? name.substr(0, name.size() - 1) : name;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = body.find('\\', start);
        std::string part = body.substr(start, slash == std::string::npos ? slash : slash - start);
        if (part.empty())
            return std::nullopt;
        parts.push_back(std::move(part));
        if (slash == std::string::npos)
            return parts;
        start = slash + 1;
    }
}

// The view's keys are the tool's key and the keys above it.
bool isPrefixOfToolKey(const std::vector<std::string> &parts)
{
    const std::vector<std::string> &tool = toolKeyParts();
    if (parts.size() > tool.size())
        return false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!sameName(parts[i], tool[i]))
            return false;
    }
    return true;
}

} // namespace

LinuxRegistry::LinuxRegistry() = default;

LinuxRegistry::LinuxRegistry(std::vector<std::string> searchPath)
    : m_searchPath(std::move(searchPath))
{
}

std::vector<std::string> LinuxRegistry::SysInfoTools()
{
    return {"hardinfo2", "hardinfo", "kinfocenter", "cpu-x"};
}

std::optional<std::string>
LinuxRegistry::FindSysInfoTool(const std::vector<std::string> &searchPath)
{
    for (const std::string &tool : SysInfoTools()) {
        if (std::optional<std::string> path = posixio::findInPath(tool, searchPath))
            return path;
    }
    return std::nullopt;
}

std::int32_t LinuxRegistry::RegOpenKeyExA(RegHandle root, const std::string &subKey,
                                          std::uint32_t /*options*/, std::uint32_t samDesired,
                                          RegHandle &result)
{
    result = 0;
    std::vector<std::string> parts;
    std::unique_lock lock(m_mutex);
    if (root == Reg::LocalMachine) {
        // the root itself
    } else if (auto it = m_open.find(root); it != m_open.end()) {
        parts = it->second.parts;
    } else if (isPredefinedRoot(root)) {
        return Reg::FileNotFound; // the view holds nothing under the other roots
    } else {
        return Reg::InvalidHandle;
    }

    std::optional<std::vector<std::string>> below = splitKeyName(subKey);
    if (!below)
        return Reg::FileNotFound;
    parts.insert(parts.end(), below->begin(), below->end());
    if (!isPrefixOfToolKey(parts))
        return Reg::FileNotFound;

    OpenKey key{parts, {}};
    if (parts.size() == toolKeyParts().size()) {
        // The search may wait for a directory's filesystem; other calls need not wait with it.
        lock.unlock();
        std::optional<std::string> tool =
            FindSysInfoTool(m_searchPath ? *m_searchPath : posixio::environmentSearchPath());
        if (!tool)
            return Reg::FileNotFound;
        key.toolPath = std::move(*tool);
        lock.lock();
    }

    if ((samDesired & ~GrantedAccess) != 0)
        return Reg::AccessDenied;

    // Handles stay clear of 0 and of the predefined roots, and are never two open keys' at once.
    RegHandle handle = m_nextHandle;
    while (m_open.count(handle) != 0 || handle >= 0x80000000u || handle == 0)
        handle = handle >= 0x80000000u ? 0x100 : handle + 4;
    m_nextHandle = handle + 4;
    m_open[handle] = std::move(key);
    result = handle;
    return Reg::Success;
}

std::int32_t LinuxRegistry::RegQueryValueExA(RegHandle key, const std::string &valueName,
                                             std::uint32_t &type, std::uint8_t *data,
                                             std::uint32_t &byteCount)
{
    std::lock_guard lock(m_mutex);
    const OpenKey *open = nullptr;
    if (auto it = m_open.find(key); it != m_open.end())
        open = &it->second;
    else if (!isPredefinedRoot(key))
        return Reg::InvalidHandle;

    if (!open || open->parts.size() != toolKeyParts().size() || !sameName(valueName, "PATH"))
        return Reg::FileNotFound;

    // The text with its terminating zero, as the registry stores a text value.
    const std::string &path = open->toolPath;
    const auto needed = static_cast<std::uint32_t>(path.size()) + 1;
    const std::uint32_t room = byteCount;
    byteCount = needed;
    type = Reg::TypeText;
    if (!data)
        return Reg::Success;
    if (room < needed)
        return Reg::MoreData;
    std::memcpy(data, path.data(), path.size());
    data[path.size()] = 0;
    return Reg::Success;
}

std::int32_t LinuxRegistry::RegCloseKey(RegHandle key)
{
    if (isPredefinedRoot(key))
        return Reg::Success;
    std::lock_guard lock(m_mutex);
    return m_open.erase(key) == 1 ? Reg::Success : Reg::InvalidHandle;
}
