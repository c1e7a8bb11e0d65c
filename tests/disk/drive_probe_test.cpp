// The drive probe process: it answers as the program would itself, it is started anew when it
// went away, and a probe that cannot be started says so.
#include "child_processes.h"
#include "drive_probe_linux.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

const VolumeQuery kRoot{{"/", -1}, "", "/dev"};

TEST(DriveProbe, AnswersAsTheProgramWouldItself)
{
    DriveProbe probe(HOSTLENS_DRIVE_PROBE);
    const std::optional<VolumeAnswer> answer = probe.Ask(kRoot);
    const VolumeAnswer here = AnswerVolumeQuery(kRoot);
    ASSERT_TRUE(answer && answer->facts && here.facts);
    EXPECT_EQ(answer->facts->bytesTotal(), here.facts->bytesTotal());
    EXPECT_EQ(answer->facts->fsid, here.facts->fsid);
    EXPECT_FALSE(answer->volumeId);
    // A place that holds no such mount fails there as here.
    for (const VolumeQuery &q : {VolumeQuery{{"/", 999999}, "", "/dev"},
                                 VolumeQuery{{"/no/such/place", -1}, "", "/dev"}}) {
        const std::optional<VolumeAnswer> failed = probe.Ask(q);
        ASSERT_TRUE(failed) << q.volume.mountPoint;
        EXPECT_EQ(failed->facts, std::nullopt) << q.volume.mountPoint;
    }
}

TEST(DriveProbe, ProbeThatWentAwayIsStartedAnew)
{
    DriveProbe probe(HOSTLENS_DRIVE_PROBE);
    ASSERT_TRUE(probe.Ask(kRoot));
    const std::vector<pid_t> first = ChildrenNamed("hostlens-drive-");
    ASSERT_EQ(first.size(), 1u);
    ::kill(first[0], SIGKILL);
    ::waitpid(first[0], nullptr, 0);
    const std::optional<VolumeAnswer> again = probe.Ask(kRoot);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->facts);
    const std::vector<pid_t> second = ChildrenNamed("hostlens-drive-");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0], first[0]);
}

// Only a program that hands it its socket starts the probe: run any other way, it ends at once.
TEST(DriveProbe, StartedByAnythingButTheProgramItEndsAtOnce)
{
    struct Case {
        const char *argument0;
        bool socket;
    };
    for (const Case &c : {Case{"hostlens-drive-probe", false}, Case{"probe", true}}) {
        SCOPED_TRACE(c.argument0);
        // Close-on-exec, and away from 3, so that only the dup below reaches the probe.
        int made[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, made), 0);
        const int pair[2] = {::fcntl(made[0], F_DUPFD_CLOEXEC, 10),
                             ::fcntl(made[1], F_DUPFD_CLOEXEC, 10)};
        ::close(made[0]);
        ::close(made[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (c.socket)
            posix_spawn_file_actions_adddup2(&actions, pair[1], 3);
        char *argv[] = {const_cast<char *>(c.argument0), nullptr};
        char *envp[] = {nullptr};
        pid_t pid = -1;
        ASSERT_EQ(::posix_spawn(&pid, HOSTLENS_DRIVE_PROBE, &actions, nullptr, argv, envp), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pair[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid); // with the socket still open at our end
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
        ::close(pair[0]);
    }
}

TEST(DriveProbe, ProbeThatCannotBeStartedSaysSo)
{
    DriveProbe probe("/nonexistent/hostlens-drive-probe");
    EXPECT_EQ(probe.Ask(kRoot), std::nullopt);
    EXPECT_TRUE(probe.CannotStart());
}

TEST(DriveProbe, EndsWithTheProgramsEndOfItsSocket)
{
    pid_t pid = -1;
    {
        DriveProbe probe(HOSTLENS_DRIVE_PROBE);
        ASSERT_TRUE(probe.Ask(kRoot));
        const std::vector<pid_t> running = ChildrenNamed("hostlens-drive-");
        ASSERT_EQ(running.size(), 1u);
        pid = running[0];
    }
    // Reaped here once it ends, or already by the probe's owner, which reaps one that ended.
    int status = 0;
    const pid_t reaped = ::waitpid(pid, &status, 0); // no wait without end: it goes of itself
    if (reaped == pid)
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    else
        EXPECT_EQ(errno, ECHILD);
    EXPECT_TRUE(ChildrenNamed("hostlens-drive-").empty());
}

} // namespace
