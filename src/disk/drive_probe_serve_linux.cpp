// The drive probe's side: the queries of mounted filesystems the program sends, answered each on
// a thread that may wait in the kernel as long as the filesystem takes, while the others go on.
#include "drive_probe_linux.h"

#include "fd_message_linux.h"
#include "volume_query_linux.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

constexpr int kControl = 3;
// Threads kept waiting for the next query: one answers while another already listens, so a
// query that hangs never keeps the next from being read, and a steady query a second starts
// no thread.
constexpr int kSpareReceivers = 2;

struct Receivers {
    std::mutex mutex;
    int idle = 0; // threads waiting in the socket for a query
};

void Send(int replyFd, const std::string &message)
{
    ssize_t n;
    do {
        n = ::send(replyFd, message.data(), message.size(), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
}

void Receive(Receivers &receivers);

bool StartReceiver(Receivers &receivers)
{
    try {
        std::thread(Receive, std::ref(receivers)).detach();
        return true;
    } catch (const std::system_error &) {
        return false; // the ones there are go on
    }
}

// One thread of the probe: takes a query from the socket, answers it, and takes the next,
// unless enough others wait already.
void Receive(Receivers &receivers)
{
    for (;;) {
        char query[kQueryLimit];
        iovec part{query, sizeof query};
        OneFdSpace space;
        msghdr header = OneFdMessage(part, space);
        const ssize_t n = ::recvmsg(kControl, &header, MSG_CMSG_CLOEXEC);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _exit(
                0); // the program has gone; a query still stuck holds this process until it returns

        bool another = false;
        {
            std::lock_guard lock(receivers.mutex);
            another = --receivers.idle == 0;
        }
        if (another) {
            {
                std::lock_guard lock(receivers.mutex);
                ++receivers.idle; // counted before it listens
            }
            if (!StartReceiver(receivers)) {
                std::lock_guard lock(receivers.mutex);
                --receivers.idle;
            }
        }

        int replyFd = -1;
        for (cmsghdr *c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS &&
                c->cmsg_len == CMSG_LEN(sizeof(int)))
                std::memcpy(&replyFd, CMSG_DATA(c), sizeof replyFd);
        }
        const std::string_view message(query, static_cast<size_t>(n));
        const std::optional<uint64_t> number = NumberOf(message);
        const std::optional<VolumeQuery> decoded =
            (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) || !number
                ? std::nullopt
                : DecodeVolumeQuery(message.substr(kNumberBytes));
        // A query that cannot be read fails: its own socket closes without an answer, and on
        // the probe's socket its number comes alone.
        if (decoded)
            Send(replyFd >= 0 ? replyFd : kControl,
                 Numbered(*number, EncodeVolumeAnswer(AnswerVolumeQuery(*decoded))));
        else if (replyFd < 0 && number)
            Send(kControl, Numbered(*number, {}));
        if (replyFd >= 0)
            ::close(replyFd);

        std::lock_guard lock(receivers.mutex);
        if (receivers.idle >= kSpareReceivers)
            return;
        ++receivers.idle;
    }
}

} // namespace

bool IsDriveProbeStart(int argc, char **argv)
{
    if (argc != 1 || !argv[0] || std::strcmp(argv[0], "hostlens-drive-probe") != 0)
        return false;
    int type = 0, domain = 0;
    socklen_t length = sizeof type;
    if (::getsockopt(kControl, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_SEQPACKET)
        return false;
    length = sizeof domain;
    if (::getsockopt(kControl, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0 || domain != AF_UNIX)
        return false;
    // A socket pair records the process that made it: the program that started this one.
    ucred peer{};
    length = sizeof peer;
    return ::getsockopt(kControl, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           peer.pid == ::getppid();
}

void ServeDriveProbe()
{
    ::signal(SIGPIPE, SIG_IGN);
    // Named so whatever lists processes tells it from the program, also when the program
    // itself was started as its probe.
    ::prctl(PR_SET_NAME, "hostlens-drive-", 0, 0, 0);
    static Receivers receivers;
    int started = 0;
    for (int i = 0; i < kSpareReceivers; ++i) {
        {
            std::lock_guard lock(receivers.mutex);
            ++receivers.idle;
        }
        if (StartReceiver(receivers)) {
            ++started;
        } else {
            std::lock_guard lock(receivers.mutex);
            --receivers.idle;
        }
    }
    if (started == 0)
        _exit(1); // a probe that cannot answer ends, and the program sees it gone
    // The main thread never queries: killed, it ends at once, and the program sees it gone even
    // while a query of the probe hangs in the kernel.
    for (;;)
        ::pause();
}
