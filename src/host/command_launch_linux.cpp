#include "command_launch_linux.h"

#include "command_line_linux.h"
#include "posixio.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace
{

// Frees the spawn descriptions on every way out of Launch.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;
};

// Collects one child, waiting for it to end when `block`; true once it is gone. ECHILD: someone
// else collected it already, so nothing is left to wait for.
bool collect(pid_t pid, bool block)
{
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, block ? 0 : WNOHANG);
        if (r < 0 && errno == EINTR)
            continue;
        return r == pid || (r < 0 && errno == ECHILD);
    }
}

} // namespace

// The children not collected yet. Those with a waiting thread leave the set as they end; the few
// whose thread could not be started are collected without waiting at each launch.
struct LinuxCommandLauncher::Children {
    mutable std::mutex mutex;
    std::set<pid_t> running;
    std::set<pid_t> unwatched;

    void collectUnwatched()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (auto it = unwatched.begin(); it != unwatched.end();) {
            if (collect(*it, false)) {
                running.erase(*it);
                it = unwatched.erase(it);
            } else {
                ++it;
            }
        }
    }
};

LinuxCommandLauncher::LinuxCommandLauncher(std::optional<std::vector<std::string>> searchPath)
    : m_searchPath(std::move(searchPath)), m_children(std::make_shared<Children>())
{
}

LinuxCommandLauncher::~LinuxCommandLauncher()
{
    m_children->collectUnwatched();
}

std::size_t LinuxCommandLauncher::unreapedChildren() const
{
    const std::lock_guard<std::mutex> lock(m_children->mutex);
    return m_children->running.size();
}

LaunchResult LinuxCommandLauncher::Launch(const std::string &commandLine, WindowStyle windowStyle)
{
    (void)windowStyle; // see the note at the top of the header
    // Taken now: the search and the start below may wait for a filesystem, and the launcher may
    // go meanwhile.
    const std::shared_ptr<Children> children = m_children;
    children->collectUnwatched();

    const ProgramLookup lookup{
        m_searchPath ? *m_searchPath : posixio::environmentSearchPath(),
        [](const std::string &path) { return posixio::isExecutableFile(path); }};
    LaunchPlanResult planned = planLaunch(commandLine, lookup);
    if (!planned.ok())
        return {false, planned.error};
    LaunchPlan &plan = planned.plan;

    std::vector<char *> argv;
    argv.reserve(plan.arguments.size() + 1);
    for (std::string &argument : plan.arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
    int rc =
        posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // A closed stdout or stderr of ours would let the child's first open file take its number
    // and receive its messages; it gets /dev/null there instead.
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (rc == 0 && ::fcntl(fd, F_GETFD) < 0)
            rc = posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null", O_WRONLY, 0);
    }
    if (rc == 0)
        rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    if (rc == 0)
        rc = posix_spawnattr_setsigmask(&setup.attributes, &none);
    if (rc == 0)
        rc = posix_spawnattr_setsigdefault(&setup.attributes, &all);
    if (rc == 0)
        rc = posix_spawnattr_setflags(
            &setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    if (rc == 0)
        rc = posix_spawn(&pid, plan.executablePath.c_str(), &setup.actions, &setup.attributes,
                         argv.data(), environ);
    if (rc != 0)
        return {false, "Cannot start \"" + plan.executablePath +
                           "\": " + std::generic_category().message(rc) + "."};
    watch(children, pid);
    return {true, {}};
}

void LinuxCommandLauncher::watch(const std::shared_ptr<Children> &children, pid_t pid)
{
    {
        const std::lock_guard<std::mutex> lock(children->mutex);
        children->running.insert(pid);
    }
    try {
        std::thread([children, pid] {
            collect(pid, true);
            const std::lock_guard<std::mutex> lock(children->mutex);
            children->running.erase(pid);
        }).detach();
    } catch (const std::system_error &) {
        // No thread to spare: collected without waiting at the next launch instead.
        const std::lock_guard<std::mutex> lock(children->mutex);
        children->unwatched.insert(pid);
    }
}
