/*
 * Starts programs with posix_spawnp, stdin on /dev/null, and collects their output or their end.
 * Run drains a pipe to end of file, then reaps the child, so it blocks until both are done.
 * Background returns at once and keeps the pid; running, kill and the destructor go through
 * waitFor, which alone reaps that child and records its status. Env and Argv own the strings
 * behind their pointer arrays and must outlive the spawn call.
 */
#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace proc
{
namespace
{

struct Env {
    std::vector<std::string> storage;
    std::vector<char *> ptrs;

    explicit Env(const std::map<std::string, std::string> &extra)
    {
        // Inherited entries that extra also names are left out, so the child sees one value:
        // PATH=/a here and PATH=/b in extra pass on PATH=/b alone.
        for (char **e = environ; *e; ++e) {
            std::string entry(*e);
            const std::string key = entry.substr(0, entry.find('='));
            if (!extra.count(key))
                storage.push_back(entry);
        }
        for (const auto &[k, v] : extra)
            storage.push_back(k + "=" + v);
        // Pointers are taken once storage is complete, since a later push_back could move the
        // strings and leave them dangling.
        for (auto &s : storage)
            ptrs.push_back(s.data());
        ptrs.push_back(nullptr);
    }
};

struct Argv {
    std::vector<std::string> storage;
    std::vector<char *> ptrs;
    explicit Argv(const std::vector<std::string> &argv) : storage(argv)
    {
        for (auto &s : storage)
            ptrs.push_back(s.data());
        ptrs.push_back(nullptr);
    }
};

} // namespace

Output Run(const std::vector<std::string> &argv, const std::map<std::string, std::string> &extraEnv)
{
    Output result;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The dup2 copy is not close-on-exec, so the child keeps its stdout while the original pipe
    // ends close at exec.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    Argv args(argv);
    Env env(extraEnv);
    pid_t pid = -1;
    const int rc =
        posix_spawnp(&pid, args.ptrs[0], &actions, nullptr, args.ptrs.data(), env.ptrs.data());
    posix_spawn_file_actions_destroy(&actions);
    // With the write end still open here, the read loop would never see end of file.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return result;
    }
    char buf[4096];
    ssize_t n;
    // Draining comes before waitpid: a child that fills the pipe would block and never exit.
    while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            result.out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

Background::Background(const std::vector<std::string> &argv,
                       const std::map<std::string, std::string> &extraEnv,
                       const std::string &logPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the open of stdout; both streams then share one file offset and do not overwrite
    // each other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    Argv args(argv);
    Env env(extraEnv);
    if (posix_spawnp(&m_pid, args.ptrs[0], &actions, nullptr, args.ptrs.data(), env.ptrs.data()) !=
        0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

Background::~Background()
{
    kill();
}

bool Background::running()
{
    // waitFor also gives -1 for a child killed by a signal; m_reaped tells that apart from one
    // still running.
    return waitFor(std::chrono::milliseconds(0)) == -1 && m_pid > 0 && !m_reaped;
}

int Background::waitFor(std::chrono::milliseconds timeout)
{
    if (m_pid <= 0)
        return -1;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!m_reaped) {
        int status = 0;
        const pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_reaped = true;
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        // Checked after waitpid, so a timeout of 0 still polls once.
        if (std::chrono::steady_clock::now() >= end)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return m_status;
}

void Background::kill()
{
    // A reaped pid may already belong to another process, so it gets no signal.
    if (m_pid <= 0 || m_reaped)
        return;
    ::kill(m_pid, SIGTERM);
    if (waitFor(std::chrono::seconds(5)) == -1 && !m_reaped) {
        ::kill(m_pid, SIGKILL);
        waitFor(std::chrono::seconds(5));
    }
}

bool WaitUntil(const std::function<bool()> &ready, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (ready())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace proc
