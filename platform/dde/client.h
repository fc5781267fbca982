// The client side of a named conversation service: one conversation on one
// topic of a service, with requests that wait a bounded time for their reply.
//
// A conversation belongs to the thread that uses it; it is not shared.
// Requests go one at a time. A request that times out leaves the
// conversation open: its late reply is recognised and dropped when the next
// request reads.
#pragma once

#include "platform/dde/dde_codes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dde {

struct ClientReply {
    int format = 0;
    std::vector<char> data; // the bytes as sent (a text reply ends with its NUL)

    // The data up to the first NUL (or all of it).
    std::string text() const;
};

class ClientConversation {
public:
    ClientConversation() = default;
    ~ClientConversation();

    ClientConversation(const ClientConversation&) = delete;
    ClientConversation& operator=(const ClientConversation&) = delete;

    // Opens a conversation on topic of service, waiting at most timeoutMs for
    // the server to accept it. folder is where the service's socket lives;
    // empty means the user's runtime folder. An open conversation is closed
    // first. Returns DDE_NO_ERROR, DDE_ERR_BAD_ARGUMENT, DDE_ERR_NO_RUNTIME_FOLDER,
    // DDE_ERR_CONNECT_FAILED (nobody serves the name), DDE_ERR_CONNECT_REFUSED,
    // DDE_ERR_TIMEOUT, DDE_ERR_DISCONNECTED or DDE_ERR_PROTOCOL.
    int connect(const std::string& service, const std::string& topic, int timeoutMs,
                const std::string& folder = {});

    bool isConnected() const { return fd_ >= 0; }
    const std::string& topic() const { return topic_; }

    // Requests item in format and waits at most timeoutMs for the reply.
    // Returns DDE_NO_ERROR with reply filled, or DDE_ERR_NO_REPLY,
    // DDE_ERR_TIMEOUT, DDE_ERR_BAD_ARGUMENT, DDE_ERR_NO_CONVERSATION (not
    // connected); DDE_ERR_DISCONNECTED and DDE_ERR_PROTOCOL also close the
    // conversation. reply is cleared on every failure.
    int request(const std::string& item, int format, int timeoutMs, ClientReply& reply);

    // Ends the conversation; nothing happens when none is open.
    void disconnect();

private:
    struct Answer {
        std::uint32_t status = 0;
        ClientReply reply;
    };
    int exchange(std::uint32_t transaction, const std::string& item, int format, int timeoutMs,
                 Answer& answer);

    int fd_ = -1;
    std::string topic_;
    std::uint32_t nextSequence_ = 1;
    std::vector<char> in_; // bytes received and not yet taken as a frame
};

} // namespace dde
