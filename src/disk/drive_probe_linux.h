#pragma once

#include "posixio.h"
#include "volume_query_linux.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// The drive probe: a small process of its own (hostlens-drive-probe) that makes the queries of
// mounted filesystems for the program. A query of a filesystem that stopped answering can wait
// in the kernel for good, where no signal ends it; a thread of the program stuck there would
// keep the program from ending (it stays a zombie that nobody can reap until the filesystem
// answers). Stuck in the probe, it keeps only the probe, which is left behind when the
// program ends and goes once the query returns.
//
// The probe reads queries from a socket on its descriptor 3. Each comes with a socket of its
// own for the answer, so a caller waits only for its own, and the probe answers each on a
// thread of its own. It ends when the program's end of the socket closes.
class DriveProbe
{
public:
    // `program`: the probe's executable. It is started at the first query.
    explicit DriveProbe(std::string program);
    // Closes the socket, which ends the probe; never waits for it.
    ~DriveProbe();
    DriveProbe(const DriveProbe &) = delete;
    DriveProbe &operator=(const DriveProbe &) = delete;

    // Blocks until the answer comes. Nothing when the probe cannot be started or went away
    // before it answered (a probe that went away is started anew at the next query).
    std::optional<VolumeAnswer> Ask(const VolumeQuery &query);
    // True once the probe could not be started: the caller then asks the machine itself.
    bool CannotStart() const { return m_cannotStart; }

    // The probe installed with the program: beside the running program, in its libexec folder,
    // or where the build installs it. Empty when there is none.
    static std::string Installed();

private:
    int Control(); // with m_mutex held: the socket to a running probe, or -1
    void Gone();   // with m_mutex held: the probe went away
    void Reap();   // with m_mutex held: probes that went away and have ended

    std::string m_program;
    std::mutex m_mutex;
    posixio::Fd m_control; // the socket to the running probe
    pid_t m_pid = -1;
    std::vector<pid_t> m_gone; // not reaped yet
    std::atomic<bool> m_cannotStart{false};
};
