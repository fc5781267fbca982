/*
 * Turns requests and replies into length-prefixed byte frames and back, and builds the socket path
 * for a service. A receiver first gives its buffered bytes to peekFrame; once that reports
 * Complete, the bytes after the four-byte length go to decodeRequest or decodeReply. The functions
 * keep no state between calls, so buffering partial input and dropping consumed frames is left to
 * the caller.
 */
#include "platform/dde/wire_format.h"

#include "platform/dde/dde_codes.h"
#include "platform/os/folders.h"
#include "platform/os/paths.h"

#include <cstring>

#include <sys/un.h>

namespace dde::wire {

namespace {

void putU32(std::vector<char>& out, std::uint32_t value) {
    // Lowest byte first, whatever the host's byte order: 258 becomes 02 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFFu));
}

std::uint32_t getU32(const char* p) {
    std::uint32_t value = 0;
    // Starts at the highest byte, p[3]. The unsigned char cast keeps a byte such as 0xFF from
    // being sign-extended over the bits already gathered.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(p[i]);
    return value;
}

bool validName(const char* text, std::size_t size) {
    return size <= kMaxNameBytes && std::memchr(text, '\0', size) == nullptr;
}

} // namespace

std::vector<char> encodeRequest(const Request& request) {
    std::vector<char> out;
    // The length leaves out its own four bytes: a 5-byte topic and a 3-byte item give a body of 28
    // and a frame of 32.
    const std::size_t body = kRequestFixedBytes + request.topic.size() + request.item.size();
    out.reserve(4 + body);
    putU32(out, static_cast<std::uint32_t>(body));
    putU32(out, request.sequence);
    putU32(out, request.transaction);
    putU32(out, request.format);
    putU32(out, static_cast<std::uint32_t>(request.topic.size()));
    putU32(out, static_cast<std::uint32_t>(request.item.size()));
    out.insert(out.end(), request.topic.begin(), request.topic.end());
    out.insert(out.end(), request.item.begin(), request.item.end());
    return out;
}

std::vector<char> encodeReply(std::uint32_t sequence, std::uint32_t status, std::uint32_t format,
                              const char* data, std::size_t size) {
    std::vector<char> out;
    out.reserve(4 + kReplyFixedBytes + size);
    putU32(out, static_cast<std::uint32_t>(kReplyFixedBytes + size));
    putU32(out, sequence);
    putU32(out, status);
    putU32(out, format);
    if (size > 0)
        out.insert(out.end(), data, data + size);
    return out;
}

std::vector<char> encodeReplyHeader(std::uint32_t sequence, std::uint32_t status, std::uint32_t format,
                                    std::size_t dataSize) {
    std::vector<char> out;
    out.reserve(4 + kReplyFixedBytes);
    putU32(out, static_cast<std::uint32_t>(kReplyFixedBytes + dataSize));
    putU32(out, sequence);
    putU32(out, status);
    putU32(out, format);
    return out;
}

FrameState peekFrame(const char* buffer, std::size_t size, std::uint32_t minBody, std::uint32_t maxBody,
                     std::size_t& frameBytes) {
    if (size < 4)
        return FrameState::Incomplete;
    const std::uint32_t body = getU32(buffer);
    // Checked before waiting for the body, so a length out of bounds is refused as soon as its
    // four bytes are in.
    if (body < minBody || body > maxBody)
        return FrameState::Invalid;
    // The size is at least 4 here, so the subtraction cannot wrap. frameBytes is set only for a
    // complete frame.
    if (size - 4 < body)
        return FrameState::Incomplete;
    frameBytes = 4 + static_cast<std::size_t>(body);
    return FrameState::Complete;
}

bool decodeRequest(const char* body, std::size_t size, Request& request) {
    if (size < kRequestFixedBytes)
        return false;
    request.sequence = getU32(body);
    request.transaction = getU32(body + 4);
    request.format = getU32(body + 8);
    const std::uint32_t topicLength = getU32(body + 12);
    const std::uint32_t itemLength = getU32(body + 16);
    // The lengths must account for the body exactly; spare bytes at the end are refused too. The
    // fixed fields are already stored, so a false return can leave request partly overwritten.
    if (topicLength > kMaxNameBytes || itemLength > kMaxNameBytes ||
        size != kRequestFixedBytes + std::size_t{topicLength} + itemLength)
        return false;
    const char* topic = body + kRequestFixedBytes;
    const char* item = topic + topicLength;
    if (!validName(topic, topicLength) || !validName(item, itemLength))
        return false;
    request.topic.assign(topic, topicLength);
    request.item.assign(item, itemLength);
    return true;
}

bool decodeReply(const char* body, std::size_t size, Reply& reply) {
    if (size < kReplyFixedBytes || size - kReplyFixedBytes > kMaxReplyBytes)
        return false;
    reply.sequence = getU32(body);
    reply.status = getU32(body + 4);
    reply.format = getU32(body + 8);
    if (reply.status != kStatusAnswered && reply.status != kStatusNoReply)
        return false;
    reply.data.assign(body + kReplyFixedBytes, body + size);
    return true;
}

int socketPath(const std::string& service, const std::string& folder, std::string& path) {
    // A slash would make the name reach into another folder, and a NUL would cut the path short in
    // system calls.
    if (service.empty() || service.size() > kMaxNameBytes || service.find('/') != std::string::npos ||
        service.find('\0') != std::string::npos)
        return DDE_ERR_BAD_ARGUMENT;
    std::string base = folder;
    if (base.empty() && os::runtimeFolder(base) != 0)
        return DDE_ERR_NO_RUNTIME_FOLDER;
    path = os::joinPath(base, service + ".dde");
    // Equality is refused as well, which leaves room for the terminating NUL. The path has been
    // assigned even when this fails.
    if (path.size() >= sizeof(sockaddr_un::sun_path))
        return DDE_ERR_BAD_ARGUMENT;
    return DDE_NO_ERROR;
}

} // namespace dde::wire
