#include "command_launch_linux.h"

#include "command_line_linux.h"
#include "posixio.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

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

} // namespace

LinuxCommandLauncher::LinuxCommandLauncher(std::optional<std::vector<std::string>> searchPath)
    : m_searchPath(std::move(searchPath))
{
}

LinuxCommandLauncher::~LinuxCommandLauncher()
{
    reapExitedChildren();
}

LaunchResult LinuxCommandLauncher::Launch(const std::string &commandLine, int windowStyle)
{
    (void)windowStyle; // see the note at the top of the header
    reapExitedChildren();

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
    m_children.push_back(pid);
    return {true, {}};
}

void LinuxCommandLauncher::reapExitedChildren()
{
    const auto collected = [](pid_t pid) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        // ECHILD: someone else collected it already; nothing is left to wait for.
        return r == pid || (r < 0 && errno == ECHILD);
    };
    m_children.erase(std::remove_if(m_children.begin(), m_children.end(), collected),
                     m_children.end());
}
