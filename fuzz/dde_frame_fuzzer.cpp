// The frames of the conversation service as the server (requests) and the
// client (replies) take them from the socket.
#include "platform/dde/wire_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    namespace wire = dde::wire;
    std::size_t at = 0;
    // As the server does: frame after frame from one buffer.
    while (at < size) {
        std::size_t frameBytes = 0;
        const wire::FrameState state = wire::peekFrame(bytes + at, size - at, wire::kRequestFixedBytes,
                                                       wire::kMaxRequestBody, frameBytes);
        if (state != wire::FrameState::Complete)
            break;
        if (frameBytes < 4 || frameBytes > size - at)
            std::abort();
        wire::Request request;
        if (!wire::decodeRequest(bytes + at + 4, frameBytes - 4, request))
            break;
        if (request.topic.size() > wire::kMaxNameBytes || request.item.size() > wire::kMaxNameBytes)
            std::abort();
        at += frameBytes;
    }
    // As the client does with a reply.
    std::size_t frameBytes = 0;
    if (wire::peekFrame(bytes, size, wire::kReplyFixedBytes, wire::kMaxReplyBody, frameBytes) ==
        wire::FrameState::Complete) {
        wire::Reply reply;
        if (wire::decodeReply(bytes + 4, frameBytes - 4, reply) &&
            reply.data.size() != frameBytes - 4 - wire::kReplyFixedBytes)
            std::abort();
    }
    return 0;
}
