/*
 * Carries a conversation over a Unix stream socket, one request frame and its reply at a time.
 * Both opening a conversation and requesting an item go through exchange, which sends the frame
 * and reads until the reply with the same sequence number arrives. The socket, the topic and the
 * unread bytes belong together and are reset together by disconnect, while the sequence counter
 * runs on. Failures that leave the position in the stream unknown close the conversation; a
 * time-out between whole frames does not.
 */
#include "platform/dde/client.h"

#include "platform/dde/wire_format.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace dde {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 65536;

// Never negative, because poll takes a negative time as no limit. The upper bound, about twelve
// days, keeps the value within an int. Fractions are cut off, so 0.9 ms left counts as 0.
int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

} // namespace

std::string ClientReply::text() const {
    const auto end = std::find(data.begin(), data.end(), '\0');
    return std::string(data.begin(), end);
}

ClientConversation::~ClientConversation() {
    disconnect();
}

void ClientConversation::disconnect() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    // Bytes left from this connection must not be read as the start of a frame on the next one.
    topic_.clear();
    in_.clear();
}

int ClientConversation::connect(const std::string& service, const std::string& topic, int timeoutMs,
                                const std::string& folder) {
    disconnect();
    // The server hands the topic to its callback as a C string, so an embedded NUL would cut it
    // short there.
    if (topic.empty() || topic.size() > wire::kMaxNameBytes || topic.find('\0') != std::string::npos)
        return DDE_ERR_BAD_ARGUMENT;
    std::string path;
    if (const int rc = wire::socketPath(service, folder, path); rc != DDE_NO_ERROR)
        return rc;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    // One deadline covers both the wait for a place and the server's answer. A negative time-out
    // counts as 0.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    // Non-blocking, so that a full listen queue shows up as EAGAIN instead of holding connect up
    // past the deadline.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return DDE_ERR_SYSTEM;
    // A full listen queue (the server has every place taken) is waited out
    // within the time-out rather than without limit.
    int rc;
    while ((rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 &&
           (errno == EINTR || errno == EAGAIN)) {
        if (errno == EAGAIN) {
            if (remainingMs(deadline) == 0) {
                close(fd);
                return DDE_ERR_TIMEOUT;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (rc != 0) {
        close(fd);
        return DDE_ERR_CONNECT_FAILED;
    }
    // exchange works on fd_ and topic_, so both are set before the server has accepted; every
    // failure below takes them back.
    fd_ = fd;
    topic_ = topic;
    Answer answer;
    rc = exchange(static_cast<std::uint32_t>(DDE_CONNECT), std::string(), 0, remainingMs(deadline), answer);
    if (rc == DDE_NO_ERROR && answer.status != wire::kStatusAnswered)
        rc = DDE_ERR_CONNECT_REFUSED;
    // A connection that the server closes before accepting, refused by its
    // peer check for instance, counts as refused as well.
    if (rc == DDE_ERR_DISCONNECTED)
        rc = DDE_ERR_CONNECT_REFUSED;
    // A time-out in exchange can leave the socket open. Here it must be closed, or isConnected
    // would report a conversation the server never confirmed.
    if (rc != DDE_NO_ERROR)
        disconnect();
    return rc;
}

int ClientConversation::request(const std::string& item, int format, int timeoutMs, ClientReply& reply) {
    reply = ClientReply{};
    if (fd_ < 0)
        return DDE_ERR_NO_CONVERSATION;
    // An empty item is let through, unlike an empty topic. A negative format would turn into a
    // huge unsigned number in the frame.
    if (item.size() > wire::kMaxNameBytes || item.find('\0') != std::string::npos || format < 0)
        return DDE_ERR_BAD_ARGUMENT;
    Answer answer;
    const int rc = exchange(static_cast<std::uint32_t>(DDE_REQUESTDATA), item, format, timeoutMs, answer);
    if (rc != DDE_NO_ERROR)
        return rc;
    // The server answered, only without data, so the conversation stays open for further requests.
    if (answer.status != wire::kStatusAnswered)
        return DDE_ERR_NO_REPLY;
    reply = std::move(answer.reply);
    return DDE_NO_ERROR;
}

int ClientConversation::exchange(std::uint32_t transaction, const std::string& item, int format,
                                 int timeoutMs, Answer& answer) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    wire::Request request;
    // The number is used up even if this request fails, so a late reply to it cannot match the
    // next request.
    request.sequence = nextSequence_++;
    request.transaction = transaction;
    request.format = static_cast<std::uint32_t>(format);
    request.topic = topic_;
    request.item = item;

    auto fail = [this](int status) {
        disconnect();
        return status;
    };

    const std::vector<char> frame = wire::encodeRequest(request);
    std::size_t sent = 0;
    while (sent < frame.size()) {
        pollfd p{fd_, POLLOUT, 0};
        const int ready = poll(&p, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            // Part of a frame may be out: the stream cannot be trusted any more.
            return sent == 0 ? DDE_ERR_TIMEOUT : fail(DDE_ERR_TIMEOUT);
        if (ready < 0)
            return fail(DDE_ERR_SYSTEM);
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could
        // end the process. Fewer bytes than asked may go out, and the loop sends the rest.
        const ssize_t n = send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return fail(DDE_ERR_DISCONNECTED);
        sent += static_cast<std::size_t>(n);
    }

    // The buffer is examined before waiting, since one recv may have brought several frames and
    // poll would not report bytes already taken from the socket.
    for (;;) {
        std::size_t frameBytes = 0;
        const wire::FrameState state =
            wire::peekFrame(in_.data(), in_.size(), wire::kReplyFixedBytes, wire::kMaxReplyBody, frameBytes);
        if (state == wire::FrameState::Invalid)
            return fail(DDE_ERR_PROTOCOL);
        if (state == wire::FrameState::Complete) {
            wire::Reply reply;
            bool ok;
            try {
                ok = wire::decodeReply(in_.data() + 4, frameBytes - 4, reply);
            } catch (const std::bad_alloc&) {
                return fail(DDE_ERR_TOO_LARGE);
            }
            if (!ok)
                return fail(DDE_ERR_PROTOCOL);
            // Removed before the sequence is compared, so a stale frame is gone too. If request 7
            // timed out, request 8 drops reply 7 here and goes on to reply 8.
            in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(frameBytes));
            // Replies come in request order; an older one belongs to a request
            // that timed out and is dropped.
            if (reply.sequence != request.sequence)
                continue;
            answer.status = reply.status;
            answer.reply.format = static_cast<int>(reply.format);
            answer.reply.data = std::move(reply.data);
            return DDE_NO_ERROR;
        }
        pollfd p{fd_, POLLIN, 0};
        const int ready = poll(&p, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        // The request went out whole and a partly received reply stays in in_, so the next
        // exchange carries on at the right byte.
        if (ready == 0)
            return DDE_ERR_TIMEOUT;
        if (ready < 0)
            return fail(DDE_ERR_SYSTEM);
        const std::size_t old = in_.size();
        try {
            in_.resize(old + kReadChunk);
        } catch (const std::bad_alloc&) {
            return fail(DDE_ERR_TOO_LARGE);
        }
        const ssize_t n = recv(fd_, in_.data() + old, kReadChunk, MSG_DONTWAIT);
        // Cut back to what arrived before anything else looks at in_: with 10 old bytes and 100
        // received it holds 110, and after an error the old 10. Otherwise the unused room would be
        // parsed as frame data.
        in_.resize(old + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        // A result of 0 means that the server closed its end.
        if (n <= 0)
            return fail(DDE_ERR_DISCONNECTED);
    }
}

} // namespace dde
