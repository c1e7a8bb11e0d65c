#pragma once

// Small wrappers over the POSIX calls the Linux adapters share: descriptors that close
// themselves, whole-file and attribute reads, directory listings, links, and the one executable
// check and PATH search of the program. Paths are bytes: nothing here asks for UTF-8.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>

namespace posixio
{

// An open file descriptor, closed when it goes out of scope. -1 is "none".
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd &&other) noexcept : m_fd(other.release()) {}
    Fd &operator=(Fd &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // Gives the descriptor up without closing it.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes the held descriptor, if any, and holds `fd` instead.
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// open(2) with O_CLOEXEC (and O_NOCTTY) always added, so no launched program inherits it.
Fd openFile(const std::string &path, int flags = O_RDONLY);
// openat(2) likewise; `dirFd` may be AT_FDCWD.
Fd openAt(int dirFd, const std::string &name, int flags);

// A regular file opened for reading. Anything else (a FIFO, a device, a directory) is refused
// without blocking, so a misplaced path cannot hang the caller.
Fd openRegularFile(const std::string &path);

// Everything in `fd` from offset 0 up to `limit` bytes (pread, so the file position is left
// alone and a file kept open can be read again); nothing when a read fails.
std::optional<std::string> readAll(int fd, std::size_t limit);

// As readAll, for a file the kernel writes out anew for each read (/proc): a read that gives less
// than it asked for has given all there is, so a small file costs one read, not two (and the
// kernel writes it out once).
std::optional<std::string> readGenerated(int fd, std::size_t limit);

// As readAll, at most `chunk` bytes (and 16 KiB) a read, stopping early once `enough` holds for
// what has been read so far.
std::optional<std::string> readUntil(int fd, std::size_t limit, std::size_t chunk,
                                     const std::function<bool(std::string_view)> &enough);

// The first `limit` bytes of a regular file (opened as openRegularFile opens it).
std::optional<std::string> readFile(const std::string &path, std::size_t limit = 1 << 20);

// A kernel attribute file (sysfs, procfs): the kernel hands one over whole in a single read, so
// one read it is; a trailing newline is dropped.
std::optional<std::string> readAttribute(int dirFd, const std::string &name);

// The names in a directory, without "." and "..", in the directory's own order.
std::optional<std::vector<std::string>> listDirectory(const std::string &path);

// Where a symbolic link points, however long; nothing for anything but a link.
std::optional<std::string> readLink(const std::string &path);

// What follows the last slash of `path` ("sdb1" of "../../block/sdb/sdb1"): the whole of a path
// without a slash, the empty text for one that ends in a slash.
std::string baseName(const std::string &path);

// A regular file, links followed: not a directory, device, FIFO or socket. An empty name and
// one holding a NUL byte name no file.
bool isRegularFile(const std::string &path);

// A regular file the effective user and group may execute (what execve itself checks).
bool isExecutableFile(const std::string &path);

// The directories of a PATH value, in order. Empty and relative entries are dropped: both name a
// place relative to the working directory, which must never decide what program runs.
std::vector<std::string> splitSearchPath(std::string_view pathVariable);

// The PATH of the environment split as above; the system's default path when PATH is unset.
std::vector<std::string> environmentSearchPath();

// The first executable file called `name` in `dirs`, as directory + "/" + name (no second slash
// after a directory that ends in one). A name that is empty or holds a slash is no program name
// and is found nowhere; empty and relative directories are passed over, as splitSearchPath
// drops them.
std::optional<std::string> findInPath(const std::string &name,
                                      const std::vector<std::string> &dirs);
// The same search with another test of each candidate, for a caller with a file system of its
// own (a resolver under test); `isExecutable` is asked in search order.
std::optional<std::string> findInPath(const std::string &name, const std::vector<std::string> &dirs,
                                      const std::function<bool(const std::string &)> &isExecutable);

} // namespace posixio
