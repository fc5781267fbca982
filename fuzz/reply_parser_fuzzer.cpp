// GRAPHYTE's reading of the service's replies.
#include "plotassist/dde_reply_parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

// Reads the same bytes as a count and as values, holding the second to the first.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const int count = plotassist::parseCountReply(reply);
    std::vector<float> values = plotassist::parseValueReply(reply, count);
    // A count of 3 allows zero to three values; a count of 0 or below allows none.
    if (count <= 0 ? !values.empty() : values.size() > static_cast<std::size_t>(count))
        std::abort();
    plotassist::adjustOddPositions(values);
    plotassist::parseValueReply(reply, 1 << 20);
    return 0;
}
