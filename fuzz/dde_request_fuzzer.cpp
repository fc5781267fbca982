// The conversation server's session layer in the program: a request's topic and item as the
// service hands them to DDE_Callback (the topic compared exactly, "Data" items parsed as
// "name:start,end" against the current window's samples, the screen arrays' items), served
// from a small current window. The first byte picks the topic (or, from 3 up, takes the text
// up to the first NUL as the topic); the rest is the item. No client is connected, so the
// replies are built and then refused by the run-time, which a quiet popup answers.
#include "fuzz/fuzz_support.h"

#include "platform/dde/dde_codes.h"
#include "program/screen_data.h"
#include "program/spectrum_state.h"
#include "shell/dde_server.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void setUpWindow() {
    static bool done = false;
    if (done)
        return;
    done = true;
    SpectrumSlot& slot = gSpectrumSlots[0];
    slot.inUse = 1;
    slot.spectrum.pointCount = 64;
    slot.spectrum.bandwidth = 1.0e6;
    slot.spectrum.samples = sig::FloatArray::zeros(64);
    for (std::size_t i = 0; i < 64; ++i)
        slot.spectrum.samples[i] = static_cast<float>(i % 7) - 2.0f;
    slot.viewStart = 3.0;
    slot.viewEnd = 60.5;
    gCurrentSlot = 0;
    gScreenCount = 16;
    gScreenX = sig::DoubleArray::zeros(16);
    gScreenY = sig::FloatArray::zeros(16);
    for (std::size_t i = 0; i < 16; ++i) {
        gScreenX[i] = 100.0 + static_cast<double>(i);
        gScreenY[i] = static_cast<float>(i * i);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    fuzz::answerPopupsQuietly();
    setUpWindow();
    static const char* const kTopics[] = {"Data", "Screen_Data", "Screen_View"};
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string topic;
    if (data[0] < 3) {
        topic = kTopics[data[0]];
    } else {
        const std::size_t end = rest.find('\0');
        topic = rest.substr(0, end);
        rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
    }
    const std::string item = rest.substr(0, rest.find('\0'));
    DDE_Callback(1, topic.c_str(), item.c_str(), dde::DDE_REQUESTDATA, 1, 0, nullptr, nullptr);
    return 0;
}
