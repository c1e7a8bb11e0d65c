#pragma once

#include "posixio.h"
#include "volume_query_linux.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// The drive probe: a small process of its own that makes the queries of mounted filesystems for
// the program. A query of a filesystem that stopped answering can wait in the kernel for good,
// where no signal ends it; a thread of the program stuck there would keep the program from
// ending (it stays a zombie that nobody can reap until the filesystem answers). Stuck in the
// probe, it keeps only the probe, which is left behind when the program ends and goes once the
// query returns.
//
// The probe reads queries from a socket on its descriptor 3, and answers each on the socket that
// came with it, or, for a query that came alone, on that same socket. One query at a time is
// answered there (so a drive shown a second later costs no new socket); a query asked while
// another waits for its answer there comes with a socket of its own, so a caller waits only for
// its own answer. Answers carry their query's number, so one that comes after its caller left is
// not taken for the next. The probe ends when the program's end of the socket closes.
//
// A probe killed while one of its queries hangs (kill -9, the OOM killer) lingers as a zombie:
// its main thread is gone, the stuck thread is not, and that thread keeps every socket of the
// probe open, so no socket ever says that it has gone. So the program asks the probe's own state
// (its main thread's, in /proc) before each query and while it waits for an answer, and starts a
// new probe once the old one has gone.
class DriveProbe
{
public:
    // `program`: the probe's executable, started with argument 0 "hostlens-drive-probe" at the
    // first query.
    explicit DriveProbe(std::string program);
    // Closes the socket, which ends the probe; never waits for it.
    ~DriveProbe();
    DriveProbe(const DriveProbe &) = delete;
    DriveProbe &operator=(const DriveProbe &) = delete;

    // A query sent, its answer on its way.
    struct Pending {
        posixio::Fd socket;                     // the answer's own, if any
        std::shared_ptr<posixio::Fd> control;   // else the probe's, kept open while waited for
        std::shared_ptr<const void> answerRoom; // held while the answer is due on the probe's
        uint64_t number = 0;
        pid_t askedOf = -1; // the probe asked
    };
    enum class Outcome { Answered, NotYet, Failed };

    // Blocks until the answer comes. Nothing when the probe cannot be started, or went away
    // before it answered (a probe that went away is started anew at the next query).
    std::optional<VolumeAnswer> Ask(const VolumeQuery &query);
    // The same in two parts: the query sent (nothing when no probe could take it), and its
    // answer waited for until `until` (for good, without it). NotYet leaves `pending` to be
    // waited for again; Failed means no answer will come.
    std::optional<Pending> Send(const VolumeQuery &query);
    Outcome Receive(Pending &pending, std::optional<VolumeAnswer> &answer,
                    std::optional<std::chrono::steady_clock::time_point> until = std::nullopt);
    // True once the probe could not be started.
    bool CannotStart() const { return m_cannotStart; }
    // The running probe's process id; -1 when none runs.
    pid_t Pid();

    // The probe to start: the one installed with the program (beside the running program, in
    // its libexec folder, or where the build installs it), else, with `selfServes`, the running
    // executable itself (one whose main() answers IsDriveProbeStart). Empty when there is none.
    static std::string Installed(bool selfServes);

private:
    int Control(); // with m_mutex held: the socket to a running probe, or -1
    bool Alive();  // with m_mutex held: the running probe's main thread has not ended
    void Gone();   // with m_mutex held: the probe went away
    void Reap();   // with m_mutex held: probes that went away and have ended

    std::string m_program;
    std::mutex m_mutex;
    std::shared_ptr<posixio::Fd> m_control; // the socket to the running probe
    std::weak_ptr<const void> m_answerRoom; // held by the query whose answer is due on it
    uint64_t m_lastNumber = 0;
    posixio::Fd m_state; // its /proc/PID/stat
    // Queries sent to it not answered yet. Only a probe with one can have a thread held in a
    // drive, and so outlive a kill with its sockets open; any other probe that went away is seen
    // gone by its closed socket, without a look at /proc.
    int m_unanswered = 0;
    pid_t m_pid = -1;
    std::vector<pid_t> m_gone; // not reaped yet
    std::atomic<bool> m_cannotStart{false};
};

// The probe's side, shared by the probe's own executable and the program started as its probe.
//
// True when this process was started as the probe: argument 0 "hostlens-drive-probe" and no
// other argument, and on descriptor 3 a sequenced-packet socket made by the parent process.
// A command typed by a user cannot give a process that socket, so no user reaches the probe.
bool IsDriveProbeStart(int argc, char **argv);
// Answers queries until the program's end of the socket closes, then ends the process.
[[noreturn]] void ServeDriveProbe();
