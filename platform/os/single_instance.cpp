/*
 * Uses an flock on a lock file to decide which copy of a program is first, and a Unix socket
 * beside it to carry later copies' raise requests. The constructors go through open(), which
 * either records that the lock is taken or goes on to startListening(), whose thread runs
 * listen(). That thread checks each request and posts the handler call to the user-interface
 * thread. A later copy uses only askOtherToRaise(). The destructor stops the thread before it
 * closes the descriptors the thread polls.
 */
#include "platform/os/single_instance.h"

#include "platform/os/folders.h"
#include "platform/os/paths.h"
#include "platform/threads/ui_queue.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace os {

// Owned jointly by the object and by calls already posted; the mutex is needed because
// setRaiseHandler() may run while a posted call reads raise.
struct SingleInstance::Shared {
    std::mutex mutex;
    std::function<void()> raise;
};

namespace {

// Applies to each wait for more bytes, so it starts again after every partial read.
constexpr int kRequestTimeoutMs = 1000;

bool fillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The terminating null must fit too: with the 108 bytes Linux gives sun_path, a path of 107
    // characters passes and one of 108 is refused.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

void closeFd(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// Reads the request of one connection; true when it is a raise request from
// this user.
bool readRaiseRequest(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    // The kernel supplies the peer's user id, so another user is turned away before a byte is
    // read.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid())
        return false;
    const std::size_t wanted = std::strlen(SingleInstance::kRaiseRequest);
    char buffer[16] = {};
    std::size_t got = 0;
    while (got < wanted) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kRequestTimeoutMs) <= 0)
            return false;
        // A stream may split the message: "rai" gives got = 3, and the next call asks for the
        // other 3 of 6 bytes. Asking only for what is missing also keeps the read inside buffer.
        const ssize_t n = recv(fd, buffer + got, wanted - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return std::memcmp(buffer, SingleInstance::kRaiseRequest, wanted) == 0;
}

} // namespace

SingleInstance::SingleInstance(const std::string& programName) : shared_(std::make_shared<Shared>()) {
    std::string folder;
    if (runtimeFolder(folder) == 0)
        open(programName, folder);
}

SingleInstance::SingleInstance(const std::string& programName, const std::string& folder)
    : shared_(std::make_shared<Shared>()) {
    open(programName, folder);
}

SingleInstance::~SingleInstance() {
    if (listener_.joinable()) {
        const char stop = 's';
        while (write(stopPipe_[1], &stop, 1) < 0 && errno == EINTR) {
        }
        listener_.join();
    }
    // Set only in the copy that bound the socket, so a later copy never unlinks the first one's.
    // The name goes while the lock is still held; once lockFd_ closes, a new copy may bind the
    // same path.
    if (listenFd_ >= 0) {
        closeFd(listenFd_);
        unlink(socketPath_.c_str());
    }
    closeFd(stopPipe_[0]);
    closeFd(stopPipe_[1]);
    // The lock file itself stays: removing it would let a copy that opened it
    // just now lock a file nobody else can see any more.
    closeFd(lockFd_);
}

void SingleInstance::open(const std::string& programName, const std::string& folder) {
    if (programName.empty() || programName.find('/') != std::string::npos || folder.empty())
        return;
    const std::string lockPath = joinPath(folder, programName + ".lock");
    // O_CLOEXEC keeps a program started from here from inheriting the descriptor and with it the
    // lock; O_NOFOLLOW makes the open fail on a symbolic link.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    // Stored before the lock is tried, because a copy that fails to get it needs the path in
    // askOtherToRaise().
    socketPath_ = joinPath(folder, programName + ".sock");
    int rc;
    while ((rc = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        if (errno == EWOULDBLOCK)
            anotherRuns_ = true;
        close(fd);
        return;
    }
    lockFd_ = fd;
    startListening();
}

void SingleInstance::startListening() {
    sockaddr_un address;
    if (!fillAddress(socketPath_, address))
        return;
    // Holding the lock, any socket file left here is from a copy that ended.
    unlink(socketPath_.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // The pipe is made last, so when any of these steps fails there is no pipe to close. The lock
    // is kept even then: this copy still counts as the first, only without listening.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(socketPath_.c_str(), 0600) != 0 || ::listen(fd, 4) != 0 || pipe2(stopPipe_, O_CLOEXEC) != 0) {
        close(fd);
        unlink(socketPath_.c_str());
        return;
    }
    listenFd_ = fd;
    // Started last, since the thread reads listenFd_ and stopPipe_ without a lock.
    listener_ = std::thread([this] { listen(); });
}

void SingleInstance::listen() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked before the socket, so stopping wins over a connection that is waiting.
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        const int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const bool raise = readRaiseRequest(client);
        close(client);
        if (!raise)
            continue;
        // The handler is looked up when the call runs, so one set late still
        // serves, and the shared state outlives this object if need be.
        std::shared_ptr<Shared> shared = shared_;
        thr::postToUiThread([shared] {
            std::function<void()> handler;
            {
                // The handler is copied under the lock and called after it is released, so it may
                // itself call setRaiseHandler() without deadlock.
                std::lock_guard lock(shared->mutex);
                handler = shared->raise;
            }
            if (handler)
                handler();
        });
    }
}

void SingleInstance::setRaiseHandler(std::function<void()> handler) {
    std::lock_guard lock(shared_->mutex);
    shared_->raise = std::move(handler);
}

bool SingleInstance::askOtherToRaise() const {
    sockaddr_un address;
    if (socketPath_.empty() || !fillAddress(socketPath_, address))
        return false;
    // The first copy may be a moment away from listening: try a few times.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Five attempts with four pauses add at most about 200 ms of sleep. Only a failed connect
        // is retried, each time on a new socket.
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            continue;
        }
        const std::size_t length = std::strlen(kRaiseRequest);
        std::size_t sent = 0;
        while (sent < length) {
            // MSG_NOSIGNAL turns a connection closed by the other side into an error return
            // instead of a SIGPIPE that could end the program.
            const ssize_t n = send(fd, kRaiseRequest + sent, length - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        close(fd);
        return sent == length;
    }
    return false;
}

} // namespace os
