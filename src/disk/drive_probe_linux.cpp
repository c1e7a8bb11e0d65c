#include "drive_probe_linux.h"

#include "fd_message_linux.h"
#include "posixio.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

constexpr size_t kAnswerLimit = 4096;
// How often a caller waiting for an answer asks whether the probe is still there.
constexpr int kCheckMs = 250;

std::string DirectoryOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

} // namespace

DriveProbe::DriveProbe(std::string program) : m_program(std::move(program)) {}

DriveProbe::~DriveProbe()
{
    std::lock_guard lock(m_mutex);
    m_control.reset();
    if (m_pid > 0)
        m_gone.push_back(m_pid);
    Reap();
}

std::string DriveProbe::Installed(bool selfServes)
{
    std::vector<std::string> candidates;
    if (const std::optional<std::string> self = posixio::readLink("/proc/self/exe")) {
        const std::string dir = DirectoryOf(*self);
        candidates.push_back(dir + "/hostlens-drive-probe");
        candidates.push_back(dir + "/../libexec/hostlens/hostlens-drive-probe");
    }
#ifdef HOSTLENS_DRIVE_PROBE_INSTALLED
    candidates.push_back(HOSTLENS_DRIVE_PROBE_INSTALLED);
#endif
    for (const std::string &path : candidates) {
        if (posixio::isExecutableFile(path))
            return path;
    }
    // The running executable itself, even when its file was replaced or removed since.
    if (selfServes)
        return "/proc/self/exe";
    return {};
}

pid_t DriveProbe::Pid()
{
    std::lock_guard lock(m_mutex);
    return m_pid;
}

void DriveProbe::Reap()
{
    for (auto it = m_gone.begin(); it != m_gone.end();) {
        int status = 0;
        const pid_t r = ::waitpid(*it, &status, WNOHANG);
        // Ended, or not ours to wait for any more (someone reaped it already).
        if (r == *it || (r < 0 && errno == ECHILD))
            it = m_gone.erase(it);
        else
            ++it;
    }
}

bool DriveProbe::Alive()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid || (r < 0 && errno == ECHILD)) {
        m_pid = -1; // ended and reaped: nothing to wait for
        return false;
    }
    // A zombie main thread (or the process gone from /proc): the probe was killed, whatever
    // thread of it still waits in the kernel.
    char text[512];
    const ssize_t n = ::pread(m_state.get(), text, sizeof text - 1, 0);
    if (n <= 0)
        return false;
    text[n] = '\0';
    const char *close = std::strrchr(text, ')');
    return close && close[1] == ' ' && close[2] != 'Z' && close[2] != 'X';
}

void DriveProbe::Gone()
{
    m_control.reset();
    m_answerRoom.reset(); // a new probe's socket is free for answers
    m_state.reset();
    m_unanswered = 0;
    if (m_pid > 0)
        m_gone.push_back(m_pid);
    m_pid = -1;
}

int DriveProbe::Control()
{
    Reap();
    if (m_control && m_unanswered > 0 && !Alive())
        Gone();
    if (m_control || m_program.empty())
        return m_control ? m_control->get() : -1;

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return -1;
    // The probe's end goes to its descriptor 3; kept away from 3 here, so that the move clears
    // its close-on-exec flag. Nothing else of ours reaches the probe: its standard streams are
    // /dev/null, so a probe left behind holds no pipe of whoever started the program.
    posixio::Fd mine(pair[0]), first(pair[1]);
    const posixio::Fd theirs(::fcntl(first.get(), F_DUPFD_CLOEXEC, 10));
    first.reset();
    if (!theirs)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, theirs.get(), 3);
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char name[] = "hostlens-drive-probe";
    char *argv[] = {name, nullptr};
    char *envp[] = {nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, m_program.c_str(), &actions, &attributes, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        m_cannotStart = true;
        return -1;
    }
    m_control = std::make_shared<posixio::Fd>(std::move(mine));
    m_pid = pid;
    // Opened while the child cannot have been reaped, so it is this probe's.
    m_state = posixio::openFile("/proc/" + std::to_string(pid) + "/stat");
    return m_control->get();
}

std::optional<VolumeAnswer> DriveProbe::Ask(const VolumeQuery &query)
{
    std::optional<Pending> pending = Send(query);
    std::optional<VolumeAnswer> answer;
    if (pending)
        Receive(*pending, answer);
    return answer;
}

std::optional<DriveProbe::Pending> DriveProbe::Send(const VolumeQuery &query)
{
    const std::string encoded = EncodeVolumeQuery(query);
    if (encoded.empty())
        return std::nullopt;

    std::lock_guard lock(m_mutex);
    Pending pending;
    pending.number = ++m_lastNumber;
    const std::string message = Numbered(pending.number, encoded);
    // The answer comes on the probe's own socket unless another answer is due there.
    const bool own = !m_answerRoom.expired() || message.size() > kQueryLimit;
    posixio::Fd theirs;
    if (own) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
            return std::nullopt;
        pending.socket.reset(pair[0]);
        theirs.reset(pair[1]);
    }
    // A probe that went away is started once more, and asked again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int control = Control();
        if (control < 0)
            return std::nullopt;
        iovec part{const_cast<char *>(message.data()), message.size()};
        OneFdSpace space;
        msghdr header = OneFdMessage(part, space);
        if (own) {
            cmsghdr *passed = CMSG_FIRSTHDR(&header);
            passed->cmsg_level = SOL_SOCKET;
            passed->cmsg_type = SCM_RIGHTS;
            passed->cmsg_len = CMSG_LEN(sizeof(int));
            const int fd = theirs.get();
            std::memcpy(CMSG_DATA(passed), &fd, sizeof fd);
        } else {
            header.msg_control = nullptr;
            header.msg_controllen = 0;
        }
        ssize_t n;
        do {
            n = ::sendmsg(control, &header, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        if (n == static_cast<ssize_t>(message.size())) {
            pending.askedOf = m_pid;
            ++m_unanswered;
            if (!own) {
                pending.control = m_control;
                auto room = std::make_shared<const int>(0);
                m_answerRoom = room;
                pending.answerRoom = std::move(room);
            }
            return pending; // the probe holds its own copy of the answer's socket now
        }
        Gone();
    }
    return std::nullopt;
}

DriveProbe::Outcome DriveProbe::Receive(Pending &pending, std::optional<VolumeAnswer> &answer,
                                        std::optional<std::chrono::steady_clock::time_point> until)
{
    using Clock = std::chrono::steady_clock;
    for (;;) {
        int ms = kCheckMs;
        if (until) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count();
            ms = static_cast<int>(std::clamp<long long>(left, 0, kCheckMs));
        }
        const int socket = pending.control ? pending.control->get() : pending.socket.get();
        pollfd answered{socket, POLLIN, 0};
        const int r = ::poll(&answered, 1, ms);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return Outcome::Failed;
        if (r > 0) {
            char text[kAnswerLimit];
            ssize_t n;
            do {
                n = ::recv(socket, text, sizeof text, MSG_DONTWAIT);
            } while (n < 0 && errno == EINTR);
            if (n < 0 && errno == EAGAIN)
                continue;
            if (n <= 0) {
                // The probe went away, or could not answer.
                if (pending.control) {
                    std::lock_guard lock(m_mutex);
                    if (m_pid == pending.askedOf)
                        Gone();
                }
                return Outcome::Failed;
            }
            const std::string_view message(text, static_cast<size_t>(n));
            {
                // This answer or a late one: either way a query of that probe's is done.
                std::lock_guard lock(m_mutex);
                if (m_pid == pending.askedOf && m_unanswered > 0)
                    --m_unanswered;
            }
            if (NumberOf(message) != pending.number)
                continue; // the answer to a query whose caller left before it came
            answer = DecodeVolumeAnswer(message.substr(kNumberBytes));
            return answer ? Outcome::Answered : Outcome::Failed;
        }
        // No answer yet: a probe that has gone never sends one, yet its sockets may stay open.
        {
            std::lock_guard lock(m_mutex);
            if (m_pid != pending.askedOf)
                return Outcome::Failed; // it was found gone and replaced meanwhile
            if (!Alive()) {
                Gone();
                return Outcome::Failed;
            }
        }
        if (until && Clock::now() >= *until)
            return Outcome::NotYet;
    }
}
