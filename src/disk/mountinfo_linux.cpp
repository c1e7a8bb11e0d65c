#include "mountinfo_linux.h"

#include "whole_number.h"

#include <algorithm>

namespace
{

bool IsOctal(char c)
{
    return c >= '0' && c <= '7';
}

bool ParseDevice(std::string_view text, unsigned &major, unsigned &minor)
{
    const size_t colon = text.find(':');
    return colon != std::string_view::npos && ParseWhole(text.substr(0, colon), major) &&
           ParseWhole(text.substr(colon + 1), minor);
}

// Splits at single blanks. The kernel escapes blanks inside fields, so fields are never empty,
// except an empty source, which shows as two blanks in a row.
void SplitFields(std::string_view line, std::vector<std::string_view> &fields)
{
    fields.clear();
    size_t start = 0;
    while (start <= line.size()) {
        const size_t blank = line.find(' ', start);
        if (blank == std::string_view::npos) {
            fields.push_back(line.substr(start));
            break;
        }
        fields.push_back(line.substr(start, blank - start));
        start = blank + 1;
    }
}

// `f` is scratch space, kept from line to line.
bool ParseLine(std::string_view line, MountEntry &entry, std::vector<std::string_view> &f)
{
    SplitFields(line, f);
    // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
    if (f.size() < 10)
        return false;
    size_t separator = 0;
    for (size_t i = 6; i < f.size(); ++i) {
        if (f[i] == "-") {
            separator = i;
            break;
        }
    }
    if (separator == 0 || f.size() - separator < 4)
        return false;
    for (size_t i = 0; i < 6; ++i) {
        if (f[i].empty())
            return false;
    }
    if (!ParseWhole(f[0], entry.mountId) || !ParseWhole(f[1], entry.parentId) ||
        !ParseDevice(f[2], entry.devMajor, entry.devMinor))
        return false;
    if (f[separator + 1].empty())
        return false; // no filesystem type

    entry.root = UnescapeMountField(f[3]);
    entry.mountPoint = UnescapeMountField(f[4]);
    entry.mountOptions = UnescapeMountField(f[5]);
    entry.optionalFields.clear();
    for (size_t i = 6; i < separator; ++i) {
        if (!f[i].empty())
            entry.optionalFields.push_back(UnescapeMountField(f[i]));
    }
    entry.fsType = UnescapeMountField(f[separator + 1]);
    entry.source = UnescapeMountField(f[separator + 2]);
    // The super options are the last field; anything after a further blank is not the kernel's.
    if (f.size() - separator > 4)
        return false;
    entry.superOptions = UnescapeMountField(f[separator + 3]);
    return entry.mountPoint[0] == '/'; // roots may be other things: nsfs shows "net:[...]"
}

} // namespace

std::string UnescapeMountField(std::string_view field)
{
    size_t slash = field.find('\\');
    if (slash == std::string_view::npos)
        return std::string(field);
    std::string out;
    out.reserve(field.size());
    size_t done = 0;
    for (; slash != std::string_view::npos; slash = field.find('\\', slash + 1)) {
        if (slash < done)
            continue;
        if (slash + 3 < field.size() && field[slash + 1] >= '0' && field[slash + 1] <= '3' &&
            IsOctal(field[slash + 2]) && IsOctal(field[slash + 3])) {
            out.append(field.substr(done, slash - done));
            out.push_back(static_cast<char>(((field[slash + 1] - '0') << 6) |
                                            ((field[slash + 2] - '0') << 3) |
                                            (field[slash + 3] - '0')));
            done = slash + 4;
        }
    }
    out.append(field.substr(done));
    return out;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text)
{
    std::vector<MountEntry> mounts;
    mounts.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // The kernel ends every line with a newline: a last line without one was cut short.
        if (end == std::string_view::npos)
            break;
        const std::string_view line = text.substr(start, end - start);
        MountEntry entry;
        if (ParseLine(line, entry, fields))
            mounts.push_back(std::move(entry));
        start = end + 1;
    }
    return mounts;
}
