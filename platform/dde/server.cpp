#include "platform/dde/server.h"

#include "platform/dde/wire_format.h"
#include "platform/threads/ui_queue.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace dde {

namespace {

using Clock = std::chrono::steady_clock;

// More conversations at once than any client of the system opens. While that
// many are open, further connections wait in the listen queue (their clients
// wait within their own time-out) so a runaway client cannot use up the
// process's descriptors, and the places are freed by the time-outs below.
constexpr std::size_t kMaxConversations = 64;
constexpr std::size_t kReadChunk = 4096;
constexpr auto kHandshakeTimeout = std::chrono::milliseconds(kHandshakeTimeoutMs);
constexpr auto kIdleTimeout = std::chrono::milliseconds(kIdleTimeoutMs);
constexpr auto kStallTimeout = std::chrono::milliseconds(kStallTimeoutMs);
// Size of one piece of a reply that a source makes.
constexpr std::size_t kStreamPiece = 256 * 1024;

std::atomic<unsigned int> gNextHandle{1};

std::atomic<std::size_t> gHeldReplyBytes{0};

// A reply's share of kStalledReplyBudget, given back when the reply is gone.
struct HeldReply {
    explicit HeldReply(std::size_t n) : bytes(n) {}
    ~HeldReply() { gHeldReplyBytes.fetch_sub(bytes); }
    HeldReply(const HeldReply&) = delete;
    HeldReply& operator=(const HeldReply&) = delete;
    std::size_t bytes;
};

// The share of a reply of bytes, or null when a large reply would go beyond the budget.
std::shared_ptr<HeldReply> holdReply(std::size_t bytes) {
    std::size_t held = gHeldReplyBytes.load();
    do {
        if (bytes >= kLargeReplyBytes && (bytes > kStalledReplyBudget || held > kStalledReplyBudget - bytes))
            return nullptr;
    } while (!gHeldReplyBytes.compare_exchange_weak(held, held + bytes));
    try {
        return std::make_shared<HeldReply>(bytes);
    } catch (const std::bad_alloc&) {
        gHeldReplyBytes.fetch_sub(bytes);
        return nullptr;
    }
}

unsigned int newHandle() {
    unsigned int handle = gNextHandle.fetch_add(1, std::memory_order_relaxed);
    while (handle == 0)
        handle = gNextHandle.fetch_add(1, std::memory_order_relaxed);
    return handle;
}

// Requests whose callback is running, by conversation handle. Filled and
// emptied on the user-interface thread; ServerDDEWrite looks here.
struct ActiveRequest {
    std::string item;
    int format = 0;
    bool written = false;
    std::vector<char> data;                          // bytes written since the last source
    std::vector<std::shared_ptr<ReplySource>> parts; // the reply so far when a source was written
    std::size_t byteCount = 0;                       // bytes of all plain writes
};

// Bytes written with ServerDDEWrite, as a part of a reply that has a source too.
class BytesSource : public ReplySource {
public:
    explicit BytesSource(std::vector<char> bytes) : bytes_(std::move(bytes)) {}
    std::size_t size(const std::atomic<bool>&) override { return bytes_.size(); }
    std::size_t next(char* buffer, std::size_t capacity) override {
        const std::size_t n = std::min(capacity, bytes_.size() - pos_);
        std::memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }

private:
    std::vector<char> bytes_;
    std::size_t pos_ = 0;
};

std::mutex gActiveMutex;
std::map<unsigned int, ActiveRequest> gActiveRequests;

void closeFd(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

struct Shared;

// A reply made by sources on a thread of its own, handed to the listener one
// piece at a time.
struct Stream {
    std::uint32_t sequence = 0;
    std::uint32_t format = 0;
    std::vector<std::shared_ptr<ReplySource>> parts;

    std::mutex mutex;
    std::condition_variable taken;
    std::vector<char> ready; // a piece for the listener
    bool hasReady = false;
    bool finished = false; // no piece follows
    bool broken = false;   // the frame could not be completed: the conversation must end
    std::atomic<bool> stop{false};
    std::thread worker;
    std::shared_ptr<HeldReply> held; // the reply's share of the budget, while it lives

    void produce(const std::shared_ptr<Shared>& shared);
};

// What the listener and the posted calls share. The wake pipe lives as long
// as the last posted call that may still write into it.
struct Shared {
    ServerCallbackFn callback = nullptr;
    void* callbackData = nullptr;

    std::mutex mutex;
    bool registered = true;
    struct Outgoing {
        unsigned int handle;
        std::vector<char> frame;
        bool closeAfter;
        std::shared_ptr<Stream> stream;  // the reply, when it is made by sources
        std::shared_ptr<HeldReply> held; // the frame's share of the budget
    };
    std::deque<Outgoing> outbox;

    int wakeRead = -1;
    int wakeWrite = -1;
    std::atomic<bool> stopping{false};

    ~Shared() {
        closeFd(wakeRead);
        closeFd(wakeWrite);
    }

    void wake() {
        const char byte = 'w';
        // A full pipe already holds a wake-up; nothing is lost.
        while (write(wakeWrite, &byte, 1) < 0 && errno == EINTR) {
        }
    }

    void send(unsigned int handle, std::vector<char> frame, bool closeAfter,
              std::shared_ptr<Stream> stream = nullptr, std::shared_ptr<HeldReply> held = nullptr) {
        {
            std::lock_guard lock(mutex);
            if (!registered)
                return;
            outbox.push_back(
                Outgoing{handle, std::move(frame), closeAfter, std::move(stream), std::move(held)});
        }
        wake();
    }

    // The callback, or null once the service is unregistered.
    ServerCallbackFn liveCallback() {
        std::lock_guard lock(mutex);
        return registered ? callback : nullptr;
    }
};

std::vector<char> noReplyFrame(std::uint32_t sequence) {
    return wire::encodeReply(sequence, wire::kStatusNoReply, 0, nullptr, 0);
}

// Runs on the stream's own thread: the length of every part, then the frame
// piece by piece, each handed over once the listener has taken the last.
void Stream::produce(const std::shared_ptr<Shared>& shared) {
    auto handOver = [this, &shared](std::vector<char>& piece) {
        std::unique_lock lock(mutex);
        taken.wait(lock, [this] { return !hasReady || stop.load(); });
        if (stop.load())
            return false;
        ready.swap(piece);
        hasReady = true;
        lock.unlock();
        shared->wake();
        piece.clear();
        return true;
    };
    bool complete = false;
    try {
        std::vector<std::size_t> sizes;
        std::size_t total = 0;
        bool fits = true;
        for (const auto& part : parts) {
            const std::size_t n = part->size(stop);
            if (stop.load())
                break;
            if (n > wire::kMaxReplyBytes - total) {
                fits = false;
                break;
            }
            sizes.push_back(n);
            total += n;
        }
        if (fits && !stop.load()) {
            held = holdReply(total);
            fits = held != nullptr;
        }
        if (!stop.load() && !fits) {
            parts.clear(); // what the sources hold goes now
            std::vector<char> frame = noReplyFrame(sequence);
            complete = handOver(frame);
        } else if (!stop.load()) {
            std::vector<char> piece = wire::encodeReplyHeader(sequence, wire::kStatusAnswered, format, total);
            bool going = true;
            for (std::size_t i = 0; going && i < parts.size(); ++i) {
                std::size_t left = sizes[i];
                while (going && left > 0) {
                    if (piece.size() >= kStreamPiece) {
                        going = handOver(piece);
                        continue;
                    }
                    const std::size_t old = piece.size();
                    const std::size_t room = std::min(kStreamPiece - old, left);
                    piece.resize(old + room);
                    const std::size_t n = std::min(parts[i]->next(piece.data() + old, room), room);
                    piece.resize(old + n);
                    left -= n;
                    if (n == 0)
                        going = false; // shorter than it said
                }
                going = going && left == 0;
            }
            complete = going && (piece.empty() || handOver(piece));
        }
    } catch (const std::exception&) {
        complete = false;
    }
    {
        std::lock_guard lock(mutex);
        finished = true;
        broken = !complete;
    }
    shared->wake();
}

// Runs on the user-interface thread.
void serveConnect(const std::shared_ptr<Shared>& shared, unsigned int handle, const wire::Request& request) {
    const ServerCallbackFn callback = shared->liveCallback();
    if (!callback)
        return;
    const int accepted =
        callback(handle, request.topic.c_str(), "", DDE_CONNECT, 0, 0, nullptr, shared->callbackData);
    shared->send(handle,
                 wire::encodeReply(request.sequence, accepted ? wire::kStatusAnswered : wire::kStatusNoReply,
                                   0, nullptr, 0),
                 accepted == 0);
}

// Runs on the user-interface thread.
void serveRequest(const std::shared_ptr<Shared>& shared, unsigned int handle, const wire::Request& request) {
    const ServerCallbackFn callback = shared->liveCallback();
    if (!callback)
        return;
    {
        std::lock_guard lock(gActiveMutex);
        ActiveRequest& active = gActiveRequests[handle];
        active = ActiveRequest{};
        active.item = request.item;
    }
    callback(handle, request.topic.c_str(), request.item.c_str(), DDE_REQUESTDATA,
             static_cast<int>(request.format), 0, nullptr, shared->callbackData);
    ActiveRequest done;
    {
        std::lock_guard lock(gActiveMutex);
        auto it = gActiveRequests.find(handle);
        if (it != gActiveRequests.end()) {
            done = std::move(it->second);
            gActiveRequests.erase(it);
        }
    }
    std::vector<char> frame;
    try {
        if (!done.parts.empty()) {
            // Made and sent piece by piece from the listener's side.
            auto stream = std::make_shared<Stream>();
            stream->sequence = request.sequence;
            stream->format = static_cast<std::uint32_t>(done.format);
            stream->parts = std::move(done.parts);
            if (!done.data.empty())
                stream->parts.push_back(std::make_shared<BytesSource>(std::move(done.data)));
            shared->send(handle, {}, false, std::move(stream));
            return;
        }
        frame = done.written ? wire::encodeReply(request.sequence, wire::kStatusAnswered,
                                                 static_cast<std::uint32_t>(done.format), done.data.data(),
                                                 done.data.size())
                             : noReplyFrame(request.sequence);
    } catch (const std::bad_alloc&) {
        frame = noReplyFrame(request.sequence);
    }
    std::shared_ptr<HeldReply> held = holdReply(frame.size());
    if (!held) {
        frame = noReplyFrame(request.sequence);
        held = holdReply(frame.size());
    }
    shared->send(handle, std::move(frame), false, nullptr, std::move(held));
}

void serveDisconnect(const std::shared_ptr<Shared>& shared, unsigned int handle, const std::string& topic) {
    const ServerCallbackFn callback = shared->liveCallback();
    if (callback)
        callback(handle, topic.c_str(), "", DDE_DISCONNECT, 0, 0, nullptr, shared->callbackData);
}

struct Connection {
    int fd = -1;
    unsigned int handle = 0;
    bool accepted = false;   // the callback accepted the topic
    bool connecting = false; // a connect frame was received
    bool busy = false;       // a transaction is with the user-interface thread
    bool closeAfterSend = false;
    std::string topic;
    std::vector<char> in;
    std::vector<char> out;
    std::size_t outPos = 0;
    std::shared_ptr<Stream> stream;                // a reply being made piece by piece
    std::shared_ptr<HeldReply> held;               // the share of the reply being sent
    Clock::time_point lastActivity = Clock::now(); // bytes in or out, or a reply handed over

    bool sending() const { return out.size() > outPos; }
    // Connected, on its topic, with nothing under way and nothing half sent.
    bool idle() const { return accepted && !busy && !stream && !sending() && in.empty(); }
    // When the connection ends for silence, or max() when it waits for us.
    Clock::time_point deadline(bool full) const {
        if (sending())
            return lastActivity + kStallTimeout;
        if (busy || stream)
            return Clock::time_point::max();
        if (!connecting || !in.empty())
            return lastActivity + kHandshakeTimeout;
        if (full && idle())
            return lastActivity + kIdleTimeout;
        return Clock::time_point::max();
    }
};

class Server {
public:
    Server(std::string service, std::string path, int listenFd, ino_t inode, dev_t device,
           std::shared_ptr<Shared> shared)
        : service_(std::move(service)), path_(std::move(path)), listenFd_(listenFd), inode_(inode),
          device_(device), shared_(std::move(shared)) {
        thread_ = std::thread([this] { run(); });
    }

    ~Server() { stop(); }

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    void stop() {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->registered = false;
            shared_->outbox.clear();
        }
        shared_->stopping.store(true, std::memory_order_release);
        shared_->wake();
        if (thread_.joinable())
            thread_.join();
        closeFd(listenFd_);
        // Remove the socket only while it is still the one bound here.
        struct stat st {};
        if (!path_.empty() && lstat(path_.c_str(), &st) == 0 && st.st_ino == inode_ && st.st_dev == device_)
            unlink(path_.c_str());
        path_.clear();
    }

private:
    void run();
    void acceptOne();
    void readFrom(Connection& c);
    void writeTo(Connection& c);
    void dispatch(Connection& c);
    void deliverOutbox();
    void closeConnection(std::size_t index);
    void takePiece(Connection& c);
    static void endStream(Connection& c);
    int pollTimeoutMs() const;
    void closeSilent();

    std::string service_;
    std::string path_;
    int listenFd_;
    ino_t inode_;
    dev_t device_;
    std::shared_ptr<Shared> shared_;
    std::vector<Connection> connections_;
    std::thread thread_;
};

void Server::run() {
    std::vector<pollfd> fds;
    while (!shared_->stopping.load(std::memory_order_acquire)) {
        fds.clear();
        fds.push_back({shared_->wakeRead, POLLIN, 0});
        // With every place taken, new connections stay in the listen queue.
        const bool full = connections_.size() >= kMaxConversations;
        fds.push_back({listenFd_, static_cast<short>(full ? 0 : POLLIN), 0});
        for (const Connection& c : connections_) {
            short events = 0;
            if (c.sending())
                events |= POLLOUT;
            else if (!c.busy && !c.stream)
                events |= POLLIN;
            fds.push_back({c.fd, events, 0});
        }
        if (poll(fds.data(), fds.size(), pollTimeoutMs()) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (shared_->stopping.load(std::memory_order_acquire))
            break;
        // Connections are only added or removed below, so the poll entries
        // line up with connections_ until then. Walk backwards to close safely.
        const std::size_t polled = fds.size() - 2;
        for (std::size_t k = polled; k-- > 0;) {
            Connection& c = connections_[k];
            const short revents = fds[k + 2].revents;
            if (revents == 0)
                continue;
            if ((revents & POLLOUT) != 0)
                writeTo(c);
            else if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                readFrom(c);
            if (c.fd < 0)
                closeConnection(k);
        }
        if ((fds[0].revents & POLLIN) != 0)
            deliverOutbox();
        closeSilent();
        if ((fds[1].revents & POLLIN) != 0)
            acceptOne();
    }
    for (Connection& c : connections_) {
        endStream(c);
        closeFd(c.fd);
    }
    connections_.clear();
}

// Until the first deadline of a connection, or without limit.
int Server::pollTimeoutMs() const {
    const bool full = connections_.size() >= kMaxConversations;
    Clock::time_point first = Clock::time_point::max();
    for (const Connection& c : connections_)
        first = std::min(first, c.deadline(full));
    if (first == Clock::time_point::max())
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(first - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60 * 1000));
}

// Ends the connections that stayed silent past their deadline: one that has
// not finished its connect frame or a request frame, one that reads nothing
// of its reply, and, while every place is taken, a conversation with nothing
// to do. A conversation that is merely idle keeps its place otherwise: a
// client may hold one open for its whole run and ask now and then.
void Server::closeSilent() {
    const bool full = connections_.size() >= kMaxConversations;
    const Clock::time_point now = Clock::now();
    for (std::size_t k = connections_.size(); k-- > 0;) {
        if (connections_[k].deadline(full) <= now)
            closeConnection(k);
    }
}

void Server::acceptOne() {
    if (connections_.size() >= kMaxConversations)
        return;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return;
    if (!peerIsOwner(fd, getuid())) {
        closeFd(fd);
        return;
    }
    Connection c;
    c.fd = fd;
    c.handle = newHandle();
    connections_.push_back(std::move(c));
}

// Stops the thread making c's reply and lets the reply go.
void Server::endStream(Connection& c) {
    if (!c.stream)
        return;
    {
        std::lock_guard lock(c.stream->mutex);
        c.stream->stop.store(true);
    }
    c.stream->taken.notify_all();
    if (c.stream->worker.joinable())
        c.stream->worker.join();
    c.stream.reset();
}

// Moves the next piece of c's reply into its output, or ends the reply when
// no piece follows. Called when c has nothing left to send.
void Server::takePiece(Connection& c) {
    Stream& s = *c.stream;
    bool done = false;
    bool broken = false;
    {
        std::lock_guard lock(s.mutex);
        if (s.hasReady) {
            c.out.swap(s.ready);
            c.outPos = 0;
            s.hasReady = false;
            // The client's time to read this piece starts now, however long it took to make.
            c.lastActivity = Clock::now();
        } else if (s.finished) {
            done = true;
            broken = s.broken;
        }
    }
    if (c.sending()) {
        s.taken.notify_all();
        writeTo(c);
        return;
    }
    if (!done)
        return;
    endStream(c);
    if (broken) {
        // Part of the frame may be out; the stream of frames cannot go on.
        closeFd(c.fd);
        return;
    }
    c.lastActivity = Clock::now();
    dispatch(c);
}

void Server::closeConnection(std::size_t index) {
    Connection& c = connections_[index];
    endStream(c);
    closeFd(c.fd);
    // The callback hears of the end of every conversation it accepted, or may
    // still accept (a connect that is with the user-interface thread now).
    if (c.accepted || (c.connecting && c.busy)) {
        std::shared_ptr<Shared> shared = shared_;
        thr::postToUiThread(
            [shared, handle = c.handle, topic = c.topic] { serveDisconnect(shared, handle, topic); });
    }
    connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(index));
}

void Server::readFrom(Connection& c) {
    char chunk[kReadChunk];
    const ssize_t n = recv(c.fd, chunk, sizeof chunk, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    if (n <= 0 || c.busy) {
        // Closed, failed, or hung up while a transaction was pending: the
        // conversation ends and a late reply finds nobody to go to.
        closeFd(c.fd);
        return;
    }
    c.lastActivity = Clock::now();
    c.in.insert(c.in.end(), chunk, chunk + n);
    dispatch(c);
}

void Server::writeTo(Connection& c) {
    while (c.outPos < c.out.size()) {
        const ssize_t n = send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            closeFd(c.fd);
            return;
        }
        c.outPos += static_cast<std::size_t>(n);
        c.lastActivity = Clock::now();
    }
    std::vector<char>().swap(c.out);
    c.outPos = 0;
    c.held.reset();
    if (c.closeAfterSend) {
        closeFd(c.fd);
        return;
    }
    if (c.stream) {
        takePiece(c);
        return;
    }
    // Frames that arrived with the last one are waiting in the buffer.
    dispatch(c);
}

// Takes the next whole frame of c, if any, and hands it on.
void Server::dispatch(Connection& c) {
    if (c.fd < 0 || c.busy || c.stream || c.sending())
        return;
    std::size_t frameBytes = 0;
    const wire::FrameState state = wire::peekFrame(c.in.data(), c.in.size(), wire::kRequestFixedBytes,
                                                   wire::kMaxRequestBody, frameBytes);
    if (state == wire::FrameState::Incomplete)
        return;
    wire::Request request;
    if (state == wire::FrameState::Invalid ||
        !wire::decodeRequest(c.in.data() + 4, frameBytes - 4, request)) {
        closeFd(c.fd);
        return;
    }
    c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(frameBytes));

    std::shared_ptr<Shared> shared = shared_;
    const unsigned int handle = c.handle;
    if (request.transaction == static_cast<std::uint32_t>(DDE_CONNECT)) {
        if (c.connecting || request.topic.empty()) {
            closeFd(c.fd);
            return;
        }
        c.connecting = true;
        c.topic = request.topic;
        c.busy = true;
        thr::postToUiThread(
            [shared, handle, request = std::move(request)] { serveConnect(shared, handle, request); });
        return;
    }
    if (request.transaction == static_cast<std::uint32_t>(DDE_REQUESTDATA) && c.accepted) {
        if (request.topic != c.topic) {
            // A conversation stays on the topic it was opened on.
            c.out = noReplyFrame(request.sequence);
            writeTo(c);
            return;
        }
        c.busy = true;
        thr::postToUiThread(
            [shared, handle, request = std::move(request)] { serveRequest(shared, handle, request); });
        return;
    }
    closeFd(c.fd);
}

void Server::deliverOutbox() {
    char drain[64];
    while (read(shared_->wakeRead, drain, sizeof drain) > 0) {
    }
    std::deque<Shared::Outgoing> ready;
    {
        std::lock_guard lock(shared_->mutex);
        ready.swap(shared_->outbox);
    }
    for (Shared::Outgoing& o : ready) {
        for (std::size_t k = 0; k < connections_.size(); ++k) {
            Connection& c = connections_[k];
            if (c.handle != o.handle || c.fd < 0)
                continue;
            c.busy = false;
            if (c.connecting && !c.accepted && !o.closeAfter)
                c.accepted = true;
            c.closeAfterSend = o.closeAfter;
            c.out = std::move(o.frame);
            c.outPos = 0;
            c.held = std::move(o.held);
            c.lastActivity = Clock::now();
            if (o.stream) {
                c.stream = std::move(o.stream);
                try {
                    c.stream->worker =
                        std::thread([stream = c.stream.get(), shared = shared_] { stream->produce(shared); });
                } catch (const std::system_error&) {
                    c.stream.reset();
                    closeFd(c.fd);
                }
            }
            if (c.stream)
                takePiece(c);
            else if (c.fd >= 0)
                writeTo(c);
            if (c.fd < 0)
                closeConnection(k);
            break;
        }
    }
    // Pieces made since the last wake-up.
    for (std::size_t k = connections_.size(); k-- > 0;) {
        Connection& c = connections_[k];
        if (c.stream && !c.sending() && c.fd >= 0)
            takePiece(c);
        if (c.fd < 0)
            closeConnection(k);
    }
}

std::mutex gServersMutex;
std::map<std::string, std::unique_ptr<Server>>& servers() {
    static std::map<std::string, std::unique_ptr<Server>> instance;
    return instance;
}

// True when a live server answers at address (a full backlog counts as live).
bool somebodyListens(const sockaddr_un& address) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const bool listening = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
                           errno == EAGAIN || errno == EINPROGRESS;
    close(fd);
    return listening;
}

} // namespace

bool peerIsOwner(int fd, uid_t owner) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
           peer.uid == owner;
}

int registerServer(const std::string& service, ServerCallbackFn callback, void* callbackData,
                   const std::string& folder) {
    if (!callback)
        return DDE_ERR_BAD_ARGUMENT;
    std::string path;
    if (const int rc = wire::socketPath(service, folder, path); rc != DDE_NO_ERROR)
        return rc;

    std::lock_guard lock(gServersMutex);
    if (servers().count(service) != 0)
        return DDE_ERR_ALREADY_REGISTERED;

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        // Never replace anything but a socket; a socket nobody answers on
        // was left by a server that ended without unregistering.
        if (!S_ISSOCK(st.st_mode))
            return DDE_ERR_SYSTEM;
        if (somebodyListens(address))
            return DDE_ERR_ALREADY_REGISTERED;
        unlink(path.c_str());
    }

    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return DDE_ERR_SYSTEM;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        closeFd(fd);
        return error == EADDRINUSE ? DDE_ERR_ALREADY_REGISTERED : DDE_ERR_SYSTEM;
    }
    auto shared = std::make_shared<Shared>();
    shared->callback = callback;
    shared->callbackData = callbackData;
    int pipeFds[2];
    if (chmod(path.c_str(), 0600) != 0 || lstat(path.c_str(), &st) != 0 || listen(fd, 16) != 0 ||
        pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        closeFd(fd);
        unlink(path.c_str());
        return DDE_ERR_SYSTEM;
    }
    shared->wakeRead = pipeFds[0];
    shared->wakeWrite = pipeFds[1];
    try {
        servers()[service] =
            std::make_unique<Server>(service, path, fd, st.st_ino, st.st_dev, std::move(shared));
    } catch (...) {
        closeFd(fd);
        unlink(path.c_str());
        servers().erase(service);
        return DDE_ERR_SYSTEM;
    }
    return DDE_NO_ERROR;
}

int unregisterServer(const std::string& service) {
    std::unique_ptr<Server> server;
    {
        std::lock_guard lock(gServersMutex);
        auto it = servers().find(service);
        if (it == servers().end())
            return DDE_ERR_NOT_REGISTERED;
        server = std::move(it->second);
        servers().erase(it);
    }
    server->stop();
    return DDE_NO_ERROR;
}

namespace {

// The request a reply may be written to: the conversation's active request for itemName,
// in the format of what was written to it before. Call with gActiveMutex held.
int writableRequest(unsigned int handle, const char* itemName, int dataFormat, ActiveRequest*& found) {
    auto it = gActiveRequests.find(handle);
    if (it == gActiveRequests.end())
        return DDE_ERR_NO_CONVERSATION;
    ActiveRequest& active = it->second;
    if (!itemName || active.item != itemName || (active.written && active.format != dataFormat))
        return DDE_ERR_BAD_ARGUMENT;
    found = &active;
    return DDE_NO_ERROR;
}

} // namespace

std::size_t heldReplyBytes() {
    return gHeldReplyBytes.load();
}

int ServerDDEWrite(unsigned int handle, const char* itemName, int dataFormat, const void* dataPtr,
                   int dataSize, int timeout) {
    (void)timeout;
    if (dataSize < 0 || (dataSize > 0 && !dataPtr))
        return DDE_ERR_BAD_ARGUMENT;
    std::lock_guard lock(gActiveMutex);
    ActiveRequest* found = nullptr;
    if (const int status = writableRequest(handle, itemName, dataFormat, found); status != DDE_NO_ERROR)
        return status;
    ActiveRequest& active = *found;
    if (static_cast<std::size_t>(dataSize) > wire::kMaxReplyBytes - active.byteCount)
        return DDE_ERR_TOO_LARGE;
    try {
        const char* bytes = static_cast<const char*>(dataPtr);
        active.data.insert(active.data.end(), bytes, bytes + dataSize);
    } catch (const std::bad_alloc&) {
        return DDE_ERR_TOO_LARGE;
    }
    active.byteCount += static_cast<std::size_t>(dataSize);
    active.written = true;
    active.format = dataFormat;
    return dataSize;
}

int ServerDDEWriteSource(unsigned int handle, const char* itemName, int dataFormat,
                         std::shared_ptr<ReplySource> source) {
    if (!source)
        return DDE_ERR_BAD_ARGUMENT;
    std::lock_guard lock(gActiveMutex);
    ActiveRequest* found = nullptr;
    if (const int status = writableRequest(handle, itemName, dataFormat, found); status != DDE_NO_ERROR)
        return status;
    ActiveRequest& active = *found;
    try {
        if (!active.data.empty())
            active.parts.push_back(std::make_shared<BytesSource>(std::move(active.data)));
        active.data.clear();
        active.parts.push_back(std::move(source));
    } catch (const std::bad_alloc&) {
        return DDE_ERR_TOO_LARGE;
    }
    active.written = true;
    active.format = dataFormat;
    return DDE_NO_ERROR;
}

} // namespace dde
