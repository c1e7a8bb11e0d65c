// A small FUSE filesystem for the drive tests: an empty root folder whose statfs answers after
// a delay, or never, as a share or a disk that stopped answering does. The delay is read from a
// control file outside the mount at each request, so a test can change it while mounted:
//   a whole number  answer that many milliseconds after the request came
//   hang            do not answer while the file says so
// Its size is 2,560 blocks of 4,096 bytes (10 MiB), 768 of them free (3 MiB), unless given.
// With --slow-lookups, looking up any name in it waits as statfs does (and then finds nothing).
//
//   hostlens-test-slowfs --control=FILE [--blocks=N] [--free=N] [--slow-lookups]
//                        [FUSE options] MOUNTPOINT
// Mounted as a network share:  -o fsname=alice@files.example:/export,subtype=sshfs
// Mounted as a FUSE block device (as root):  -o blkdev,fsname=/dev/loopN
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace
{

struct Options {
    const char *control = nullptr;
    const char *blocks = nullptr;
    const char *free = nullptr;
    int slowLookups = 0;
};
Options g_options;

const fuse_opt kOptions[] = {
    {"--control=%s", offsetof(Options, control), 1},
    {"--blocks=%s", offsetof(Options, blocks), 1},
    {"--free=%s", offsetof(Options, free), 1},
    {"--slow-lookups", offsetof(Options, slowLookups), 1},
    FUSE_OPT_END,
};

unsigned long long Count(const char *text, unsigned long long otherwise)
{
    return text ? std::strtoull(text, nullptr, 10) : otherwise;
}

// Milliseconds of delay, or -1 for "hang".
long ReadDelay()
{
    if (!g_options.control)
        return 0;
    FILE *f = std::fopen(g_options.control, "r");
    if (!f)
        return 0;
    char text[32] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    if (std::strncmp(text, "hang", 4) == 0)
        return -1;
    return std::strtol(text, nullptr, 10);
}

void Delay()
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const long ms = ReadDelay();
        const auto due = start + std::chrono::milliseconds(ms < 0 ? 0 : ms);
        const auto now = std::chrono::steady_clock::now();
        if (ms >= 0 && now >= due)
            return;
        const auto step = std::chrono::milliseconds(10);
        std::this_thread::sleep_for(ms < 0 ? step
                                           : std::min<std::chrono::nanoseconds>(step, due - now));
    }
}

int GetAttr(const char *path, struct stat *st, fuse_file_info *)
{
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") != 0) {
        if (g_options.slowLookups)
            Delay();
        return -ENOENT;
    }
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
    return 0;
}

int ReadDir(const char *path, void *buf, fuse_fill_dir_t fill, off_t, fuse_file_info *,
            fuse_readdir_flags)
{
    if (std::strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buf, ".", nullptr, 0, fuse_fill_dir_flags(0));
    fill(buf, "..", nullptr, 0, fuse_fill_dir_flags(0));
    return 0;
}

int StatFs(const char *, struct statvfs *st)
{
    Delay();
    std::memset(st, 0, sizeof *st);
    st->f_bsize = 4096;
    st->f_frsize = 4096;
    st->f_blocks = Count(g_options.blocks, 2560);
    st->f_bavail = Count(g_options.free, 768);
    st->f_bfree = st->f_bavail;
    st->f_namemax = 255;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    fuse_args args = FUSE_ARGS_INIT(argc, argv);
    if (fuse_opt_parse(&args, &g_options, kOptions, nullptr) != 0)
        return 1;
    fuse_operations ops = {};
    ops.getattr = GetAttr;
    ops.readdir = ReadDir;
    ops.statfs = StatFs;
    const int rc = fuse_main(args.argc, args.argv, &ops, nullptr);
    fuse_opt_free_args(&args);
    return rc;
}
