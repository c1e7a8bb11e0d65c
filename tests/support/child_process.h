#pragma once

// Small helpers for tests that drive real programs: run one to its end and capture what it
// prints, or start one in the background. No shell is involved.
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace proc
{

struct Output {
    int exitCode = -1; // -1 when it could not be started or was killed by a signal
    std::string out;
};

// Runs argv[0] (searched on PATH) with `extraEnv` added to this process's environment.
Output Run(const std::vector<std::string> &argv,
           const std::map<std::string, std::string> &extraEnv = {});

class Background
{
public:
    Background(const std::vector<std::string> &argv,
               const std::map<std::string, std::string> &extraEnv = {},
               const std::string &logPath = "/dev/null");
    ~Background(); // kills it if it still runs
    Background(const Background &) = delete;
    Background &operator=(const Background &) = delete;

    pid_t pid() const { return m_pid; }
    bool running();
    // Waits up to `timeout` for it to end; its exit code, or -1 if it has not ended.
    int waitFor(std::chrono::milliseconds timeout);
    void kill();

private:
    pid_t m_pid = -1;
    int m_status = -1;
    bool m_reaped = false;
};

// Polls `ready` every 50 ms until it returns true or `timeout` passes.
bool WaitUntil(const std::function<bool()> &ready, std::chrono::milliseconds timeout);

} // namespace proc
