/*
 * Relays bytes between accepted TCP connections and a Unix socket, all on one background thread.
 * The constructor sets up the pipe and the listener before starting that thread, whose loop
 * rebuilds its poll set each round, accepts, and copies whatever is ready in both directions.
 * Other threads only set an atomic flag and then write a byte to the pipe, which makes a sleeping
 * poll return and the flag be read again. The connection list is local to the loop, so it needs no
 * lock.
 */
#include "support/tcp_forwarder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace {

constexpr std::size_t kChunk = 16384;

// One connection carried: the program's end and the server's.
struct Pair {
    int client = -1;
    int server = -1;
};

int connect_unix(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Moves what one end has to the other; false when either end is done.
bool carry(int from, int to) {
    std::array<char, kChunk> buf{};
    const ssize_t n = ::read(from, buf.data(), buf.size());
    if (n <= 0) return false;
    // A write may take fewer bytes than offered, so the rest is sent before the next read; this
    // keeps the stream whole and in order.
    for (ssize_t sent = 0; sent < n;) {
        const ssize_t w = ::write(to, buf.data() + sent, static_cast<std::size_t>(n - sent));
        if (w <= 0) return false;
        sent += w;
    }
    return true;
}

}  // namespace

TcpForwarder::TcpForwarder(std::string unix_socket) : target_(std::move(unix_socket)) {
    // Non-blocking, so that the loop's draining read ends once the pipe is empty instead of
    // stalling the thread.
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at zero, so the kernel picks a free one; getsockname reads it back for
    // port().
    socklen_t len = sizeof addr;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (listener_ >= 0) ::close(listener_);
        listener_ = -1;
        return;
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { run(); });
}

TcpForwarder::~TcpForwarder() {
    // The flag goes up before the wake-up, so the woken loop sees it; descriptors are closed only
    // after the join, when the thread no longer polls them.
    stop_ = true;
    wake();
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
    for (int fd : wake_)
        if (fd >= 0) ::close(fd);
}

void TcpForwarder::wake() {
    const char c = 1;
    if (wake_[1] >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], &c, 1);
    }
}

void TcpForwarder::cut() {
    cut_ = true;
    wake();
}

void TcpForwarder::mend() {
    cut_ = false;
    wake();
}

void TcpForwarder::run() {
    std::vector<Pair> pairs;
    const auto drop = [](Pair& p) {
        ::close(p.client);
        ::close(p.server);
        p = {};
    };
    while (!stop_) {
        // While cut, only the wake-up pipe is watched: connections are neither accepted nor
        // carried, yet the kernel keeps them open and takes what is sent.
        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}};
        if (!cut_) {
            fds.push_back({listener_, POLLIN, 0});
            for (const Pair& p : pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents != 0) {
            char buf[64];
            while (::read(wake_[0], buf, sizeof buf) > 0) {
            }
        }
        // The flag may have changed during the poll: a fresh cut leaves ready bytes unread, and
        // after a mend this round's set still holds only the pipe, so fds[1] does not exist.
        if (cut_ || fds.size() < 2) continue;
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const int server = connect_unix(target_);
                if (server < 0)
                    ::close(client);
                else
                    pairs.push_back({client, server});
            }
        }
        // Pair k sits at fds[2k + 2] and fds[2k + 3]: i = 2 gives pair 1 at 4 and 5. A pair
        // accepted this round has no entries yet and waits for the next.
        for (std::size_t i = 0; i + 2 < fds.size() && i / 2 < pairs.size(); i += 2) {
            Pair& p = pairs[i / 2];
            if (p.client < 0) continue;
            const bool ok = (!(fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) || carry(p.client, p.server)) &&
                            (!(fds[i + 3].revents & (POLLIN | POLLHUP | POLLERR)) || carry(p.server, p.client));
            if (!ok) drop(p);
        }
        // Erased only after the loop, since removing a pair earlier would shift the later ones
        // away from their poll entries.
        std::erase_if(pairs, [](const Pair& p) { return p.client < 0; });
    }
    for (Pair& p : pairs)
        if (p.client >= 0) drop(p);
}
