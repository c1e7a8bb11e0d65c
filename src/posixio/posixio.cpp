/*
 * Wraps POSIX file calls so that failure comes back as an empty result, or as an Fd holding
 * nothing, rather than an exception. Opens go through openAt, which adds the common flags and
 * retries interrupted calls; whole-file reads share the loop in readFrom, which readAll, readUntil
 * and readGenerated set up differently. The PATH functions work as a chain: environmentSearchPath
 * supplies directories by way of splitSearchPath, and findInPath joins a name to each and tests
 * the result.
 */
#include "posixio.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace posixio
{

namespace
{

// A C path cannot hold a NUL byte: such a name would silently stand for a shorter one.
bool IsCString(const std::string &text)
{
    return text.find('\0') == std::string::npos;
}

} // namespace

void Fd::reset(int fd)
{
    // Resetting to the descriptor already held must not close it, or the object would keep a dead
    // number.
    if (m_fd >= 0 && m_fd != fd)
        ::close(m_fd);
    m_fd = fd;
}

Fd openFile(const std::string &path, int flags)
{
    return openAt(AT_FDCWD, path, flags);
}

Fd openAt(int dirFd, const std::string &name, int flags)
{
    // c_str() would end at the first NUL and open another file, so the name is refused with an
    // errno, as a failed openat would leave one.
    if (!IsCString(name)) {
        errno = EINVAL;
        return Fd();
    }
    int fd;
    do {
        fd = ::openat(dirFd, name.c_str(), flags | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    return Fd(fd);
}

std::optional<std::string> readAll(int fd, std::size_t limit)
{
    // SIZE_MAX is clamped to the buffer size in readFrom, and the null function means no early
    // stop.
    return readUntil(fd, limit, SIZE_MAX, nullptr);
}

namespace
{

std::optional<std::string> readFrom(int fd, std::size_t limit, std::size_t chunk,
                                    const std::function<bool(std::string_view)> &enough,
                                    bool shortReadEnds)
{
    if (fd < 0)
        return std::nullopt;
    std::string data;
    char buffer[16384];
    // At least 1, because a request for 0 bytes returns 0 and would pass for the end of the file.
    const std::size_t step = std::clamp<std::size_t>(chunk, 1, sizeof buffer);
    while (data.size() < limit) {
        // With a limit of 20000 and full reads, the requests are 16384 and then 3616 bytes, so the
        // limit is never passed.
        const std::size_t want = std::min(step, limit - data.size());
        // The bytes gathered so far are the next offset, so an interrupted read is simply repeated
        // at the same place.
        const ssize_t n = ::pread(fd, buffer, want, static_cast<off_t>(data.size()));
        if (n < 0 && errno == EINTR)
            continue;
        // An error discards what earlier rounds read: callers get no partial text.
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        data.append(buffer, static_cast<std::size_t>(n));
        // `enough` sees all the data so far, not just the last piece. Unless shortReadEnds is set,
        // a short read proves nothing and the loop goes on until a read gives 0.
        if ((enough && enough(data)) || (shortReadEnds && static_cast<std::size_t>(n) < want))
            break;
    }
    return data;
}

} // namespace

std::optional<std::string> readUntil(int fd, std::size_t limit, std::size_t chunk,
                                     const std::function<bool(std::string_view)> &enough)
{
    return readFrom(fd, limit, chunk, enough, false);
}

std::optional<std::string> readGenerated(int fd, std::size_t limit)
{
    return readFrom(fd, limit, SIZE_MAX, nullptr, true);
}

Fd openRegularFile(const std::string &path)
{
    // Without O_NONBLOCK, opening a FIFO for reading would wait for a writer before its type could
    // be checked.
    Fd fd = openFile(path, O_RDONLY | O_NONBLOCK);
    if (!fd)
        return fd;
    struct stat st = {};
    // The open descriptor is checked, not the path, so the file tested is the one later read even
    // if the path is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Fd();
    return fd;
}

std::optional<std::string> readFile(const std::string &path, std::size_t limit)
{
    const Fd fd = openRegularFile(path);
    if (!fd)
        return std::nullopt;
    // A file longer than `limit` is cut there with no sign to the caller.
    return readAll(fd.get(), limit);
}

std::optional<std::string> readAttribute(int dirFd, const std::string &name)
{
    const Fd fd = openAt(dirFd, name, O_RDONLY | O_NONBLOCK);
    if (!fd)
        return std::nullopt;
    char buffer[8192];
    ssize_t n;
    do {
        n = ::read(fd.get(), buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return std::nullopt;
    std::string text(buffer, static_cast<std::size_t>(n));
    // Only one newline goes, and an empty attribute gives the empty text, not a failure.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

std::optional<std::vector<std::string>> listDirectory(const std::string &path)
{
    Fd fd = openFile(path, O_RDONLY | O_DIRECTORY);
    if (!fd)
        return std::nullopt;
    // On failure the descriptor still belongs to `fd`, which closes it on return.
    DIR *dir = ::fdopendir(fd.get());
    if (!dir)
        return std::nullopt;
    fd.release(); // the stream owns it now
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error; only errno tells them apart.
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    // Taken before closedir, which may change errno.
    const bool failed = errno != 0;
    ::closedir(dir);
    if (failed)
        return std::nullopt;
    return names;
}

std::optional<std::string> readLink(const std::string &path)
{
    if (!IsCString(path))
        return std::nullopt;
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return std::nullopt;
        // readlink cuts silently and adds no NUL, so only a count below the buffer size proves the
        // target whole. A 256-byte target takes a second round with 512.
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        // It filled the buffer, so it may have been cut: try again with room to spare.
        if (target.size() >= (std::size_t{1} << 20))
            return std::nullopt;
        target.resize(target.size() * 2);
    }
}

std::string baseName(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isRegularFile(const std::string &path)
{
    if (path.empty() || !IsCString(path))
        return false;
    struct stat st = {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isExecutableFile(const std::string &path)
{
    if (!isRegularFile(path))
        return false;
    // AT_EACCESS tests the effective ids; without it the real ones would be used.
    return ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

std::vector<std::string> splitSearchPath(std::string_view pathVariable)
{
    std::vector<std::string> dirs;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = pathVariable.find(':', start);
        // "/bin::lib:/sbin" gives "/bin" and "/sbin". After a trailing colon `start` equals the
        // size, which substr still accepts as an empty entry.
        const std::string_view entry = pathVariable.substr(
            start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        if (entry.starts_with('/'))
            dirs.emplace_back(entry);
        if (colon == std::string_view::npos)
            return dirs;
        start = colon + 1;
    }
}

std::vector<std::string> environmentSearchPath()
{
    // A PATH that is set but empty gives no directories, not the default.
    if (const char *path = std::getenv("PATH"))
        return splitSearchPath(path);
    // The same default the C library's own search would use.
    const std::size_t length = ::confstr(_CS_PATH, nullptr, 0);
    if (length == 0)
        return {"/bin", "/usr/bin"};
    std::string value(length, '\0');
    ::confstr(_CS_PATH, value.data(), length);
    value.resize(length - 1); // the terminating NUL
    return splitSearchPath(value);
}

std::optional<std::string> findInPath(const std::string &name, const std::vector<std::string> &dirs)
{
    return findInPath(name, dirs, [](const std::string &path) { return isExecutableFile(path); });
}

std::optional<std::string> findInPath(const std::string &name, const std::vector<std::string> &dirs,
                                      const std::function<bool(const std::string &)> &isExecutable)
{
    // An empty `isExecutable` is refused too, since calling it would throw.
    if (name.empty() || name.find('/') != std::string::npos || !IsCString(name) || !isExecutable)
        return std::nullopt;
    for (const std::string &dir : dirs) {
        if (!dir.starts_with('/') || !IsCString(dir))
            continue;
        std::string candidate = dir;
        if (!candidate.ends_with('/'))
            candidate += '/';
        candidate += name;
        if (isExecutable(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace posixio
