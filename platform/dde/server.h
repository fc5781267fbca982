// The server side of a named conversation service.
//
// registerServer() creates the service's socket (see wire_format.h) and starts
// a listener thread. The listener accepts conversations from the same user,
// reads their frames and posts every transaction to the user-interface thread
// (thr::postToUiThread); the callback therefore runs there, between other
// events and inside any nested event processing, and never on the listener.
// The listener reads and writes sockets only: it never touches program data
// and never waits for the user-interface thread.
//
// A request is answered by what the callback writes with ServerDDEWrite while
// it handles the request; a callback that writes nothing gives no reply. The
// reply goes back to the client from the listener, so writing never blocks
// the user-interface thread.
#pragma once

#include "platform/dde/dde_codes.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include <sys/types.h>

namespace dde {

// Time-outs of the listener, in milliseconds. A connection that has not sent
// its whole connect frame, or the rest of a request frame it began, within
// kHandshakeTimeoutMs of its last byte is closed, and so is one that reads
// nothing of a pending reply for kStallTimeoutMs. While every place for a
// conversation is taken, a conversation with nothing under way for
// kIdleTimeoutMs is closed to make room; with places free it stays open.
inline constexpr int kHandshakeTimeoutMs = 2000;
inline constexpr int kIdleTimeoutMs = 5000;
inline constexpr int kStallTimeoutMs = 30000;

// What the replies still waiting for their clients may hold together, in bytes (a reply of
// ServerDDEWrite by its frame, a reply made by sources by its length). A new reply of at least
// kLargeReplyBytes that would go beyond it reaches its client as no reply, as one beyond the
// largest reply does, until earlier replies are read or their clients dropped; so a few clients
// that never read cannot make the program hold gigabytes. Smaller replies are always served.
inline constexpr std::size_t kStalledReplyBudget = std::size_t{1} << 30;
inline constexpr std::size_t kLargeReplyBytes = std::size_t{1} << 20;

// The bytes that replies waiting for their clients hold now, as counted against
// kStalledReplyBudget.
std::size_t heldReplyBytes();

// Registers service with callback. folder is where its socket goes; empty
// means the user's runtime folder. Returns DDE_NO_ERROR,
// DDE_ERR_ALREADY_REGISTERED when this process or another live one serves the
// name already, DDE_ERR_BAD_ARGUMENT (unusable name, null callback),
// DDE_ERR_NO_RUNTIME_FOLDER or DDE_ERR_SYSTEM.
int registerServer(const std::string& service, ServerCallbackFn callback, void* callbackData,
                   const std::string& folder = {});

// Ends every conversation of service, stops its listener and removes its
// socket. No callback of the service runs after this returns; call it on the
// user-interface thread. Returns DDE_NO_ERROR or DDE_ERR_NOT_REGISTERED.
int unregisterServer(const std::string& service);

// The reply to the request being handled on conversation handle: data of
// dataSize bytes in dataFormat for itemName (the item requested). Several
// writes during one request make one reply, their bytes joined in the order
// written. timeout is accepted for the model's sake; the write never waits.
// Returns the number of bytes accepted, or DDE_ERR_NO_CONVERSATION (no
// request of that conversation is being handled), DDE_ERR_BAD_ARGUMENT
// (other item, other format than an earlier write, negative size, null data)
// or DDE_ERR_TOO_LARGE.
int ServerDDEWrite(unsigned int handle, const char* itemName, int dataFormat, const void* dataPtr,
                   int dataSize, int timeout);

// A reply too large to build on the user-interface thread. The callback hands
// the service a source that owns what it needs (a snapshot of the data, never
// a pointer into state the program may change), and the service asks it for
// the reply's length and then for its bytes, piece by piece, on a thread of
// its own while the client reads: besides the source, one conversation holds
// at most two pieces of its reply, and a client that stops reading is dropped
// after kStallTimeoutMs. Both calls run on that one thread, size() first.
class ReplySource {
public:
    virtual ~ReplySource() = default;
    // The length of the reply in bytes. stop turns true when the
    // conversation ends; the source should then return soon (with anything).
    virtual std::size_t size(const std::atomic<bool>& stop) = 0;
    // Writes the next bytes of the reply into buffer, at most capacity, and
    // returns how many; together they make exactly size() bytes.
    virtual std::size_t next(char* buffer, std::size_t capacity) = 0;
};

// ServerDDEWrite with the data coming from source, joined with the other
// writes of the request in the order written. A reply whose length turns out
// beyond the largest reply the transport carries reaches the client as no
// reply. Returns DDE_NO_ERROR, DDE_ERR_NO_CONVERSATION or DDE_ERR_BAD_ARGUMENT.
int ServerDDEWriteSource(unsigned int handle, const char* itemName, int dataFormat,
                         std::shared_ptr<ReplySource> source);

// True when the peer of the connected local socket fd runs as user owner.
// The listener calls it with its own user id on every connection.
bool peerIsOwner(int fd, uid_t owner);

} // namespace dde
