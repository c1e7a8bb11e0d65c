// A tiny program the launch tests start: it records what it was given, so a test can see exactly
// what reached a launched program. It writes to the file named by HOSTLENS_PROBE_OUT, each entry
// ended by a NUL: every argument (argument 0 first), then "stdin=<what fd 0 is>", "stderr=<...>",
// "fds=<other open descriptors, comma separated>", "leader=<1 when it leads its own session>" and
// "pid=<its process id>".
// It writes to a temporary name and renames, so a reader never sees half a record.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    const char *out = std::getenv("HOSTLENS_PROBE_OUT");
    if (!out)
        return 2;
    std::string record;
    for (int i = 0; i < argc; ++i) {
        record += argv[i];
        record += '\0';
    }

    for (int fd : {0, 2}) {
        char target[4096] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        record += fd == 0 ? "stdin=" : "stderr=";
        record += n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string("closed");
        record += '\0';
    }

    std::string fds;
    if (DIR *dir = opendir("/proc/self/fd")) {
        while (dirent *entry = readdir(dir)) {
            const int fd = std::atoi(entry->d_name);
            if (entry->d_name[0] == '.' || fd <= 2 || fd == dirfd(dir))
                continue;
            fds += (fds.empty() ? "" : ",") + std::to_string(fd);
        }
        closedir(dir);
    }
    record += "fds=" + fds;
    record += '\0';
    record += getsid(0) == getpid() ? "leader=1" : "leader=0";
    record += '\0';
    record += "pid=" + std::to_string(getpid());
    record += '\0';

    const std::string temporary = std::string(out) + ".part";
    FILE *file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return 3;
    const bool written = std::fwrite(record.data(), 1, record.size(), file) == record.size();
    if (std::fclose(file) != 0 || !written)
        return 4;
    return std::rename(temporary.c_str(), out) == 0 ? 0 : 5;
}
