// The system snapshot on Linux.
//
// - Name: PRETTY_NAME of /etc/os-release, or of /usr/lib/os-release when the first cannot be
//   read (only the first readable file is used, as os-release prescribes). With no PRETTY_NAME,
//   or no os-release at all, the name is "Linux", the default os-release gives for it: the
//   Windows name table would misname a Linux kernel version. The file is UTF-8; a byte that is
//   not is shown as U+FFFD.
// - Version: the running kernel's release from uname(2): major, minor and patch as the version's
//   major, minor and build ("6.1.0-18-amd64" is 6.1, build 0).
// - Shell library: Linux has none, so its version is not known and shows as 0.0.0.
// - Physical memory: the total from sysinfo(2); available is MemAvailable of /proc/meminfo, or
//   on kernels without it MemFree + Buffers + Cached. A meminfo that cannot be read or holds
//   neither gives 0, like a status record the system left zeroed.
// - User-mode address space: RLIMIT_AS when set, but never more than the user half of the CPU's
//   virtual address width ("address sizes" in /proc/cpuinfo, else 48 bits: 128 TiB). Available
//   is that total minus the process's VmSize: the first field of /proc/self/statm (pages) times
//   the page size, the same figure /proc/self/status shows at a fraction of its cost. It is 0
//   when statm cannot be read or the process already maps more.
// - The two files read at every refresh, meminfo and statm, are opened once and read again from
//   their start each time: the kernel writes their text anew for each read from the start, and
//   the open and close cost more than the read.
// - Computer name: gethostname(2).
// - Windows directory: the root of the operating system's tree as this process sees it, read
//   from /proc/self/root. It holds the OS's programs, libraries and configuration, as the Windows
//   directory does.
// - System directory: the directory of the C library this process runs on, found among the
//   loaded objects (dl_iterate_phdr) and with its links resolved; it is where the system's
//   shared libraries live, as System32 holds Windows's.

#include "system_source_linux.h"

#include "platform_text_linux.h"
#include "proc_parsers.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <link.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{

// More than any of the files read here holds where it matters; a larger one is cut there.
constexpr size_t kMaxFileBytes = 1 << 20;

uint64_t PageBytes()
{
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<uint64_t>(page) : 0;
}

std::string Canonical(const std::string &path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

bool IsCLibraryName(std::string_view baseName)
{
    // glibc's libc.so.6; musl's libc.musl-<arch>.so.1 (or the loader it also is).
    return baseName.starts_with("libc.so") || baseName.starts_with("libc.musl-") ||
           baseName.starts_with("ld-musl-");
}

int FindCLibrary(dl_phdr_info *info, size_t, void *data)
{
    if (!info->dlpi_name || !*info->dlpi_name)
        return 0;
    const std::string_view name(info->dlpi_name);
    const size_t slash = name.rfind('/');
    if (slash == std::string_view::npos || !IsCLibraryName(name.substr(slash + 1)))
        return 0;
    *static_cast<std::string *>(data) = std::string(name);
    return 1;
}

// The width from the first "address sizes" line of a cpuinfo file. The line is in the first
// processor's record, so the file is read only as far as the first whole line of that name: the
// kernel writes each record anew for each read, and every processor has one.
std::optional<int> ReadVirtualAddressBits(const std::string &path)
{
    std::optional<int> bits;
    const auto wholeLinesHaveIt = [&bits](std::string_view text) {
        const size_t end = text.rfind('\n');
        if (end != std::string_view::npos)
            bits = VirtualAddressBits(text.substr(0, end + 1));
        return bits.has_value();
    };
    const posixio::Fd fd = posixio::openRegularFile(path);
    const std::optional<std::string> text =
        posixio::readUntil(fd.get(), kMaxFileBytes, 4096, wholeLinesHaveIt);
    if (!bits && text)
        bits = VirtualAddressBits(*text);
    return bits;
}

} // namespace

std::optional<std::string> LinuxSystemSource::HeldFile::read()
{
    if (!fd)
        fd = posixio::openRegularFile(path);
    if (!fd)
        return std::nullopt;
    std::optional<std::string> text = posixio::readGenerated(fd.get(), kMaxFileBytes);
    if (!text)
        fd.reset(); // opened afresh at the next call
    return text;
}

LinuxSystemSource::LinuxSystemSource() : LinuxSystemSource(LinuxSystemPaths()) {}

LinuxSystemSource::LinuxSystemSource(LinuxSystemPaths paths)
    : m_paths(std::move(paths)), m_meminfo{m_paths.meminfo, {}}, m_selfStatm{m_paths.selfStatm, {}}
{
}

std::optional<OsVersion> LinuxSystemSource::osVersion()
{
    utsname u{};
    if (::uname(&u) != 0)
        return std::nullopt;
    const std::optional<KernelRelease> k =
        ParseKernelRelease(std::string_view(u.release, ::strnlen(u.release, sizeof u.release)));
    if (!k)
        return std::nullopt;
    return OsVersion{k->major, k->minor, k->patch};
}

std::optional<std::string> LinuxSystemSource::osName()
{
    for (const std::string &path : m_paths.osRelease) {
        const std::optional<std::string> text = posixio::readFile(path, kMaxFileBytes);
        if (!text)
            continue;
        const std::optional<std::string> pretty = OsReleaseValue(*text, "PRETTY_NAME");
        if (pretty && !pretty->empty())
            return Utf8WithReplacement(*pretty);
        break;
    }
    return "Linux";
}

MemoryStatus LinuxSystemSource::memoryStatus()
{
    MemoryStatus m;
    struct sysinfo si = {};
    if (::sysinfo(&si) == 0) {
        unsigned long long total = 0;
        if (!__builtin_mul_overflow(static_cast<unsigned long long>(si.totalram),
                                    static_cast<unsigned long long>(si.mem_unit ? si.mem_unit : 1),
                                    &total))
            m.bytesTotalPhys = total;
    }
    // Total and available from one reading of the limit, so they agree.
    m.bytesTotalVirtual = userAddressSpaceBytes();
    const AvailableMemory available = availableWithin(m.bytesTotalVirtual);
    m.bytesAvailPhys = available.bytesAvailPhys;
    m.bytesAvailVirtual = available.bytesAvailVirtual;
    return m;
}

AvailableMemory LinuxSystemSource::availableMemory()
{
    return availableWithin(userAddressSpaceBytes());
}

AvailableMemory LinuxSystemSource::availableWithin(uint64_t addressSpaceBytes)
{
    AvailableMemory a;
    if (const std::optional<std::string> meminfo = m_meminfo.read())
        a.bytesAvailPhys = AvailableBytesFromMeminfo(*meminfo).value_or(0);
    if (const std::optional<std::string> statm = m_selfStatm.read()) {
        if (const std::optional<uint64_t> mapped = VmSizeBytesFromStatm(*statm, PageBytes()))
            a.bytesAvailVirtual = addressSpaceBytes > *mapped ? addressSpaceBytes - *mapped : 0;
    }
    return a;
}

uint64_t LinuxSystemSource::userAddressSpaceBytes()
{
    if (!m_virtualAddressBits) {
        m_virtualAddressBits =
            ReadVirtualAddressBits(m_paths.cpuinfo).value_or(kDefaultVirtualAddressBits);
    }
    const uint64_t width = UserAddressSpaceBytes(*m_virtualAddressBits);
    // The limit can change while the program runs, so it is asked each time.
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return std::min<uint64_t>(limit.rlim_cur, width);
    return width;
}

std::optional<ShellVersion> LinuxSystemSource::shellLibraryVersion()
{
    return std::nullopt;
}

std::optional<std::string> LinuxSystemSource::computerName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name) != 0)
        return std::nullopt;
    return std::string(name, ::strnlen(name, sizeof name));
}

std::optional<std::string> LinuxSystemSource::windowsDirectory()
{
    return posixio::readLink("/proc/self/root");
}

std::optional<std::string> LinuxSystemSource::systemDirectory()
{
    std::string library;
    ::dl_iterate_phdr(&FindCLibrary, &library);
    if (library.empty())
        return std::nullopt;
    const std::string resolved = Canonical(library);
    const size_t slash = resolved.rfind('/');
    if (slash == std::string::npos)
        return std::nullopt;
    return slash == 0 ? std::string("/") : resolved.substr(0, slash);
}
