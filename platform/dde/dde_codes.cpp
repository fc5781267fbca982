/*
 * Turns status codes into fixed English texts for diagnostics.
 */
#include "platform/dde/dde_codes.h"

namespace dde {

// The texts are string literals: they last for the whole run and the caller must not free them.
const char* statusText(int status) {
    switch (status) {
    case DDE_NO_ERROR:
        return "no error";
    case DDE_ERR_BAD_ARGUMENT:
        return "bad argument";
    case DDE_ERR_ALREADY_REGISTERED:
        return "service already registered";
    case DDE_ERR_NOT_REGISTERED:
        return "service not registered";
    case DDE_ERR_NO_RUNTIME_FOLDER:
        return "no private runtime folder";
    case DDE_ERR_SYSTEM:
        return "socket failure";
    case DDE_ERR_NO_CONVERSATION:
        return "no such conversation";
    case DDE_ERR_CONNECT_FAILED:
        return "no server for the service";
    case DDE_ERR_CONNECT_REFUSED:
        return "topic refused by the server";
    case DDE_ERR_TIMEOUT:
        return "timed out";
    case DDE_ERR_NO_REPLY:
        return "no reply";
    case DDE_ERR_TOO_LARGE:
        return "data too large";
    case DDE_ERR_PROTOCOL:
        return "invalid frame";
    case DDE_ERR_DISCONNECTED:
        return "conversation closed";
    default:
        // A positive status is a count, so a write that returns 12 for twelve bytes reads as "no
        // error". Only a negative code without a case above is unknown.
        return status > 0 ? "no error" : "unknown error";
    }
}

} // namespace dde
