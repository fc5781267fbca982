// Names shared by both ends of a conversation: transaction types, data
// formats, status codes and the signature of a server callback.
//
// The model is the one of a named conversation service: a server registers a
// service name with a callback; a client opens a conversation on a topic of
// that service and requests items; the server's callback answers a request by
// writing the item's data (ServerDDEWrite), or gives no reply by writing
// nothing. Text replies are sent with their terminating NUL.
#pragma once

namespace dde {

// Transaction types passed to a server callback.
inline constexpr int DDE_CONNECT = 1; // a client opens a conversation on a topic; return non-zero to accept
inline constexpr int DDE_DISCONNECT = 2;  // the conversation has ended (client gone or server unregistered)
inline constexpr int DDE_REQUESTDATA = 3; // a client requests an item

// Data formats. Text is the only one the system uses.
inline constexpr int CF_TEXT = 1;

// Status codes: 0 or a count for success, negative for failure. Nothing throws.
inline constexpr int DDE_NO_ERROR = 0;
inline constexpr int DDE_ERR_BAD_ARGUMENT = -1; // empty or unusable service, topic or item name, bad size
inline constexpr int DDE_ERR_ALREADY_REGISTERED =
    -2; // the service name is served already (here or by another process)
inline constexpr int DDE_ERR_NOT_REGISTERED = -3;    // no service of that name is registered here
inline constexpr int DDE_ERR_NO_RUNTIME_FOLDER = -4; // the user's runtime folder is missing or not private
inline constexpr int DDE_ERR_SYSTEM = -5;            // a socket call failed
inline constexpr int DDE_ERR_NO_CONVERSATION = -6; // the handle is not a conversation being served or opened
inline constexpr int DDE_ERR_CONNECT_FAILED = -7;  // no server answers under that service name
inline constexpr int DDE_ERR_CONNECT_REFUSED = -8; // the server refused the topic
inline constexpr int DDE_ERR_TIMEOUT = -9;         // no answer within the time given
inline constexpr int DDE_ERR_NO_REPLY = -10;       // the server gave no reply to the request
inline constexpr int DDE_ERR_TOO_LARGE = -11;      // the data exceed the largest reply the transport carries
inline constexpr int DDE_ERR_PROTOCOL = -12;       // the other end sent something that is not a valid frame
inline constexpr int DDE_ERR_DISCONNECTED = -13;   // the other end closed the conversation

// Short English description of a status code, for diagnostics.
const char* statusText(int status);

// Server callback: (conversation handle, topic name, item name, transaction
// type, data format, data size, data, callback data). Runs on the
// user-interface thread. For DDE_CONNECT the return value accepts (non-zero)
// or refuses (0) the conversation; for the other transactions it is ignored.
// The item name is empty for DDE_CONNECT and DDE_DISCONNECT; requests carry
// no data (size 0, null pointer).
using ServerCallbackFn = int (*)(unsigned int handle, const char* topicName, const char* itemName, int xType,
                                 int dataFormat, int dataSize, void* dataPtr, void* callbackData);

} // namespace dde
