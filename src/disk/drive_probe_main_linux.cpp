// hostlens-drive-probe: makes the program's queries of mounted filesystems (see DriveProbe).
// Started by the program with the query socket on descriptor 3; ends when the program's end
// of it closes. A query stuck in the kernel keeps only this process, and only until it returns.
#include "fd_message_linux.h"
#include "volume_query_linux.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

constexpr int kControl = 3;
constexpr size_t kQueryLimit = 16384;

void Answer(const VolumeQuery &query, int replyFd)
{
    const std::string message = EncodeVolumeAnswer(AnswerVolumeQuery(query));
    ssize_t n;
    do {
        n = ::send(replyFd, message.data(), message.size(), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    ::close(replyFd);
}

} // namespace

int main()
{
    ::signal(SIGPIPE, SIG_IGN);
    int type = 0;
    socklen_t length = sizeof type;
    if (::getsockopt(kControl, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_SEQPACKET)
        return 2; // not started by the program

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

        int replyFd = -1;
        for (cmsghdr *c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS &&
                c->cmsg_len == CMSG_LEN(sizeof(int)))
                std::memcpy(&replyFd, CMSG_DATA(c), sizeof replyFd);
        }
        if (replyFd < 0)
            continue;
        const std::optional<VolumeQuery> decoded =
            (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC))
                ? std::nullopt
                : DecodeVolumeQuery(std::string_view(query, static_cast<size_t>(n)));
        if (!decoded) {
            ::close(replyFd); // the caller hears nothing: the query fails
            continue;
        }
        try {
            std::thread(Answer, *decoded, replyFd).detach();
        } catch (const std::system_error &) {
            ::close(replyFd);
        }
    }
}
