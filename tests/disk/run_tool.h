#pragma once

// System tools run directly (no shell), files written whole and mounts of a test's own; the
// scratch folders the tests make are testsupport::ScratchDir.
#include "posixio.h"
#include "child_process.h"
#include "scratch_dir.h"

#include <cstdlib>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

struct ToolResult {
    int exitCode = -1; // -1: not found, not started, or killed
    std::string out;   // standard output, without its trailing blanks
    std::string err;   // why it did not run, when it did not
    bool ok() const { return exitCode == 0; }
};

// The tool on PATH or in the system folders, or the empty text.
inline std::string FindTool(const std::string &name)
{
    std::vector<std::string> dirs = posixio::environmentSearchPath();
    dirs.insert(dirs.end(), {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
    return posixio::findInPath(name, dirs).value_or("");
}

inline ToolResult RunTool(const std::string &name, const std::vector<std::string> &args)
{
    ToolResult r;
    const std::string program = FindTool(name);
    if (program.empty()) {
        r.err = name + " not found";
        return r;
    }
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    const proc::Output o = proc::Run(argv, {{"LC_ALL", "C"}});
    r.exitCode = o.exitCode;
    r.out = o.out;
    while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == ' '))
        r.out.pop_back();
    if (!r.ok())
        r.err = name + " failed (exit " + std::to_string(o.exitCode) + "): " + r.out;
    return r;
}

inline bool WriteFile(const std::string &path, const std::string &text)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// Gives this process mounts of its own: what a test mounts from now on is seen by it and the
// programs it starts only, and goes when it ends. Needs root, and must come before any thread
// is started. Once per process; later calls say how the first went.
inline bool PrivateMounts()
{
    static const bool done = ::unshare(CLONE_NEWNS) == 0 &&
                             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return done;
}
