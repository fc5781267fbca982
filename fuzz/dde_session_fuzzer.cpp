// The conversation server's session layer: one conversation per input, over the service's
// own socket. The input is what a client sends (the connect frame, then request frames, or
// anything else) and is sent whole before the client stops writing; the server reads it
// frame by frame, serves the requests on this (the user-interface) thread through a small
// callback and answers with replies, which must each be a well-formed reply frame. The
// callback answers a connect on any topic but "refuse", and a request with its topic and
// item as text, or with no reply for the item "none".
#include "fuzz/fuzz_support.h"

#include "platform/dde/dde_codes.h"
#include "platform/dde/server.h"
#include "platform/dde/wire_format.h"
#include "platform/threads/ui_queue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr const char* kService = "qv-fuzz-session";

int serve(unsigned int handle, const char* topic, const char* item, int xType, int, int, void*, void*) {
    if (xType == dde::DDE_CONNECT)
        return std::strcmp(topic, "refuse") != 0;
    if (xType == dde::DDE_REQUESTDATA && std::strcmp(item, "none") != 0) {
        const std::string text = std::string(topic) + "|" + item;
        dde::ServerDDEWrite(handle, item, dde::CF_TEXT, text.c_str(), static_cast<int>(text.size() + 1), 0);
    }
    return 1;
}

// The service's socket, registered on first use.
const std::string& socketPath() {
    static std::string path;
    if (path.empty()) {
        thr::markUiThread();
        if (dde::registerServer(kService, serve, nullptr, fuzz::scratchFolder()) != dde::DDE_NO_ERROR ||
            dde::wire::socketPath(kService, fuzz::scratchFolder(), path) != 0)
            std::abort();
    }
    return path;
}

int connectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads from fd while serving the posted requests, until a whole reply frame is in replies
// (true; the frame is taken off and checked) or the server ended the conversation (false).
bool awaitReply(int fd, std::vector<char>& replies) {
    for (int round = 0; round < 2000; ++round) {
        std::size_t frameBytes = 0;
        const auto state = dde::wire::peekFrame(replies.data(), replies.size(), dde::wire::kReplyFixedBytes,
                                                dde::wire::kMaxReplyBody, frameBytes);
        if (state == dde::wire::FrameState::Invalid)
            std::abort();
        if (state == dde::wire::FrameState::Complete) {
            dde::wire::Reply reply;
            if (!dde::wire::decodeReply(replies.data() + 4, frameBytes - 4, reply))
                std::abort();
            replies.erase(replies.begin(), replies.begin() + static_cast<std::ptrdiff_t>(frameBytes));
            return true;
        }
        thr::runPostedCalls();
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        replies.insert(replies.end(), buffer, buffer + n);
    }
    return false;
}

bool sendAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = connectTo(socketPath());
    if (fd < 0)
        return 0;
    // As a client does: one request frame at a time, each answered before the next; what
    // is left when no whole frame remains is sent last, and the client stops writing.
    std::vector<char> replies;
    std::size_t at = 0;
    bool open = true;
    while (open && at < size) {
        std::size_t frameBytes = 0;
        const auto state =
            dde::wire::peekFrame(reinterpret_cast<const char*>(data) + at, size - at,
                                 dde::wire::kRequestFixedBytes, dde::wire::kMaxRequestBody, frameBytes);
        if (state != dde::wire::FrameState::Complete)
            break;
        open = sendAll(fd, data + at, frameBytes) && awaitReply(fd, replies);
        at += frameBytes;
    }
    if (open && at < size && sendAll(fd, data + at, size - at)) {
        ::shutdown(fd, SHUT_WR);
        while (awaitReply(fd, replies)) {
        }
    }
    ::close(fd);
    thr::runPostedCalls();
    return 0;
}
