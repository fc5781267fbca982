// How a conversation travels over the local socket.
//
// A service is a Unix-domain stream socket named "<service>.dde" in the
// user's runtime folder ($XDG_RUNTIME_DIR, else the private /tmp/quorvane-<uid>),
// mode 0600; the server also refuses any peer whose user id is not its own.
// One connection is one conversation. Every number below is an unsigned
// 32-bit little-endian integer.
//
// Client to server, one frame per transaction:
//   bodyLength   bytes that follow this field (20 + topicLength + itemLength)
//   sequence     chosen by the client, echoed by the reply
//   transaction  DDE_CONNECT (first frame, exactly once) or DDE_REQUESTDATA
//   format       the format asked for (CF_TEXT); 0 for DDE_CONNECT
//   topicLength  1 to 255
//   itemLength   0 to 255 (0 for DDE_CONNECT)
//   topic bytes, then item bytes, without NUL (a NUL inside is refused)
//
// Server to client, one frame per client frame, in order:
//   bodyLength   bytes that follow this field (12 + dataLength)
//   sequence     the sequence of the frame answered
//   status       0 answered (a connect: accepted), 1 no reply (a connect: refused)
//   format       the data's format (0 without data)
//   data bytes   dataLength = bodyLength - 12, at most kMaxReplyBytes; a text
//                reply includes its terminating NUL
//
// Requests of one conversation are served one at a time, in order. A frame
// whose lengths are out of bounds, or a transaction out of place, ends the
// conversation. Closing the socket ends it too; there is no goodbye frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dde::wire {

// Longest topic or item name.
inline constexpr std::size_t kMaxNameBytes = 255;
// Fixed part of a request body.
inline constexpr std::uint32_t kRequestFixedBytes = 20;
inline constexpr std::uint32_t kMaxRequestBody = kRequestFixedBytes + 2 * kMaxNameBytes;
// Fixed part of a reply body.
inline constexpr std::uint32_t kReplyFixedBytes = 12;
// Largest reply data: 256 MiB, far beyond any trace a window can show.
inline constexpr std::uint32_t kMaxReplyBytes = 256u * 1024u * 1024u;
inline constexpr std::uint32_t kMaxReplyBody = kReplyFixedBytes + kMaxReplyBytes;

inline constexpr std::uint32_t kStatusAnswered = 0;
inline constexpr std::uint32_t kStatusNoReply = 1;

struct Request {
    std::uint32_t sequence = 0;
    std::uint32_t transaction = 0;
    std::uint32_t format = 0;
    std::string topic;
    std::string item;
};

struct Reply {
    std::uint32_t sequence = 0;
    std::uint32_t status = kStatusNoReply;
    std::uint32_t format = 0;
    std::vector<char> data;
};

// A whole frame, length field included. Names must already be within bounds.
std::vector<char> encodeRequest(const Request& request);
std::vector<char> encodeReply(std::uint32_t sequence, std::uint32_t status, std::uint32_t format,
                              const char* data, std::size_t size);

// The fixed part of a reply frame (length field included) announcing dataSize
// bytes of data that follow it.
std::vector<char> encodeReplyHeader(std::uint32_t sequence, std::uint32_t status, std::uint32_t format,
                                    std::size_t dataSize);

enum class FrameState { Incomplete, Complete, Invalid };

// Looks at the start of buffer: Complete when a whole frame is there (its size,
// length field included, goes to frameBytes), Incomplete when more bytes are
// needed, Invalid when the length field lies outside [minBody, maxBody].
FrameState peekFrame(const char* buffer, std::size_t size, std::uint32_t minBody, std::uint32_t maxBody,
                     std::size_t& frameBytes);

// Decode the body of a frame (the bytes after the length field). False when
// the fields do not add up or a name is out of bounds or holds a NUL.
bool decodeRequest(const char* body, std::size_t size, Request& request);
bool decodeReply(const char* body, std::size_t size, Reply& reply);

// The socket path of service in folder; an empty folder means the user's
// runtime folder. Returns 0, DDE_ERR_BAD_ARGUMENT for a name that cannot be a
// file name or a path too long for a socket address, or
// DDE_ERR_NO_RUNTIME_FOLDER.
int socketPath(const std::string& service, const std::string& folder, std::string& path);

} // namespace dde::wire
