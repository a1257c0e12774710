#include "networking/reply_sender.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/clock.h"

namespace zorv::aldrith::networking {

bool ReplySender::Send(std::string_view data) {
    while (!data.empty()) {
        const ssize_t sent = ::send(socket_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            data.remove_prefix(static_cast<std::size_t>(sent));
            if (waitingSinceMs_ >= 0) takenBytes_ += static_cast<uint64_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        // The buffer is full: the peer reads slower than replies come.
        if (waitingSinceMs_ < 0) {
            waitingSinceMs_ = platform::SteadyMs();
            takenBytes_ = 0;
        }
        activity_.Report(ConnectionActivity::Phase::kSending, pace_.DueMs(waitingSinceMs_, takenBytes_));
        pollfd fds[2] = {{socket_, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
        int ready;
        do {
            ready = ::poll(fds, 2, sendTimeoutMs_);
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) return false;            // took nothing for the send timeout
        if (fds[1].revents != 0) return false;  // asked to give way, before or meanwhile
        // An error or hang-up shows in the next send.
    }
    return true;
}

}  // namespace zorv::aldrith::networking
