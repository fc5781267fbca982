#include "shell/dde_server.h"

#include "platform/dde/server.h"
#include "platform/dde/value_text.h"
#include "platform/dde/wire_format.h"
#include "platform/os/folders.h"
#include "platform/ui/popups.h"
#include "program/screen_data.h"
#include "program/shell_state.h"
#include "program/spectrum_state.h"
#include "windows/spectrum_window.h"

#include "panels/plotting.h"
#include "platform/ui/graph.h"
#include "spectrum/calibration_law.h"
#include "spectrum/spectrum_record.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>

namespace {

// Replies with more values than this are made and sent piece by piece by the
// service, off the user-interface thread, from a snapshot of the values.
constexpr int kStreamedValues = 8192;

// True when count values cannot fit the largest reply the service carries,
// whatever they are: such a reply is refused before anything is built.
bool beyondReplyLimit(std::size_t count) {
    return count > (dde::wire::kMaxReplyBytes - 1) / dde::kShortestValueText;
}

// Values of a shared array (a snapshot the program no longer changes): first
// to last or last to first, optionally relative to the largest of them and 0.0.
template <class T> class ArrayValues : public dde::ValueTextSource {
public:
    ArrayValues(sig::Array<T> array, std::size_t first, std::size_t count, bool forward, bool relative)
        : dde::ValueTextSource(count), array_(std::move(array)), first_(first), count_(count),
          forward_(forward), relative_(relative) {}

protected:
    void prepare() override {
        if (!relative_)
            return;
        float largest = 0.0f;
        for (std::size_t k = 0; k < count_; ++k)
            if (static_cast<float>(array_[first_ + k]) > largest)
                largest = static_cast<float>(array_[first_ + k]);
        largest_ = largest;
    }

    void values(std::size_t first, std::size_t n, double* out) override {
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t k = first + i;
            const T v = array_[first_ + (forward_ ? k : count_ - 1 - k)];
            if (!relative_) {
                out[i] = static_cast<double>(v);
            } else {
                const float f = static_cast<float>(v);
                out[i] = static_cast<double>(largest_ > 0.0f ? f / largest_ * 100.0f : f);
            }
        }
    }

private:
    sig::Array<T> array_;
    std::size_t first_;
    std::size_t count_;
    bool forward_;
    bool relative_;
    float largest_ = 0.0f;
};

// The m/z of points lo .. lo + count - 1 by a copy of a record's calibration
// law, highest point first.
class MassValues : public dde::ValueTextSource {
public:
    MassValues(const SpectrumRecord& record, std::int64_t lo, std::size_t count)
        : dde::ValueTextSource(count), record_(record), lo_(lo), count_(count) {}

protected:
    void values(std::size_t first, std::size_t n, double* out) override {
        for (std::size_t i = 0; i < n; ++i)
            points_[i] = static_cast<double>(lo_ + static_cast<std::int64_t>(count_ - 1 - (first + i)));
        Pt_tomass(points_, out, static_cast<int>(n), record_);
    }

private:
    SpectrumRecord record_;
    std::int64_t lo_;
    std::size_t count_;
    double points_[kBlock] = {};
};

// Hands source to the service as the reply to item. 0, or -1 (with the
// message) when the service refuses it.
int sendSource(std::shared_ptr<dde::ReplySource> source, unsigned int conversation, const char* item) {
    if (dde::ServerDDEWriteSource(conversation, item, dde::CF_TEXT, std::move(source)) == dde::DDE_NO_ERROR)
        return 0;
    ui::messagePopup("DDE Message", "ServerDDEWrite Error");
    return -1;
}

// count values of a snapshot array from first, sent piece by piece. A reply
// that cannot fit is refused at once: the client gets no reply.
template <class T>
int streamArray(sig::Array<T> array, std::size_t first, std::size_t count, bool forward, bool relative,
                unsigned int conversation, const char* item) {
    if (beyondReplyLimit(count))
        return -1;
    std::shared_ptr<dde::ReplySource> source;
    try {
        source = std::make_shared<ArrayValues<T>>(std::move(array), first, count, forward, relative);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return sendSource(std::move(source), conversation, item);
}

// The same for values the program may change later: they are copied first.
template <class T>
int streamCopy(const T* values, std::size_t count, bool forward, bool relative, unsigned int conversation,
               const char* item) {
    if (beyondReplyLimit(count))
        return -1;
    sig::Array<T> copy;
    try {
        copy = sig::Array<T>::copyOf(values, count);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return streamArray(std::move(copy), 0, count, forward, relative, conversation, item);
}

// Builds one reply text in gDdeReplyBuffer, growing the buffer when the text
// needs more room than it has, and sends it with its NUL.
class ReplyText {
public:
    ReplyText() { ok_ = reserve(1); }

    void appendInt(std::int32_t value) {
        char text[16];
        const auto result = std::to_chars(text, text + sizeof text, value);
        appendWithBlank(text, static_cast<std::size_t>(result.ptr - text));
    }

    // The value rounded to single precision, six decimals, then a blank.
    void appendValue(double value) {
        char text[dde::kValueTextRoom];
        const std::size_t size = dde::valueText(value, text);
        if (size == 0)
            ok_ = false;
        else
            appendWithBlank(text, size - 1);
    }

    int send(unsigned int conversation, const char* item) {
        int rc = -1;
        if (ok_) {
            gDdeReplyBuffer[length_] = '\0';
            rc = dde::ServerDDEWrite(conversation, item, dde::CF_TEXT, gDdeReplyBuffer.data(),
                                     static_cast<int>(length_ + 1), 0) < 0
                     ? -1
                     : 0;
        }
        // A long reply does not keep its memory once sent.
        if (gDdeReplyBuffer.size() > kDdeReplyBufferSize) {
            gDdeReplyBuffer.resize(kDdeReplyBufferSize);
            gDdeReplyBuffer.shrink_to_fit();
        }
        if (rc != 0)
            ui::messagePopup("DDE Message", "ServerDDEWrite Error");
        return rc;
    }

private:
    bool reserve(std::size_t needed) {
        if (needed <= gDdeReplyBuffer.size())
            return true;
        // The largest reply the transport carries bounds the text as well.
        if (needed > static_cast<std::size_t>(INT_MAX))
            return false;
        try {
            gDdeReplyBuffer.resize(std::max({needed, gDdeReplyBuffer.size() * 2, kDdeReplyBufferSize}));
        } catch (const std::bad_alloc&) {
            return false;
        } catch (const std::length_error&) {
            return false;
        }
        return true;
    }

    void appendWithBlank(const char* text, std::size_t size) {
        if (!ok_ || !reserve(length_ + size + 2)) {
            ok_ = false;
            return;
        }
        std::memcpy(gDdeReplyBuffer.data() + length_, text, size);
        length_ += size;
        gDdeReplyBuffer[length_++] = ' ';
    }

    std::size_t length_ = 0;
    bool ok_ = true;
};

int sendEmpty(unsigned int conversation, const char* item) {
    return ReplyText().send(conversation, item);
}

// The current window's slot, or null when no window is current.
const SpectrumSlot* currentSlot() {
    if (gCurrentSlot < 0 || gCurrentSlot >= kSpectrumSlotCount)
        return nullptr;
    return &gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)];
}

// A point range lo..hi of the samples; empty when it does not lie inside them.
struct SampleRange {
    bool valid = false;
    std::int64_t lo = 0;
    std::int64_t hi = 0;
    int count() const { return static_cast<int>(hi - lo + 1); }
};

SampleRange sampleRange(std::int64_t lo, std::int64_t hi, const SpectrumRecord& record) {
    SampleRange range;
    const auto samples = static_cast<std::int64_t>(record.samples.size());
    if (lo >= 0 && lo <= hi && hi < samples && hi - lo < INT_MAX) {
        range.valid = true;
        range.lo = lo;
        range.hi = hi;
    }
    return range;
}

// The displayed range of slot: its ends truncated toward zero, lower first.
SampleRange displayedRange(const SpectrumSlot& slot) {
    // Ends that are not numbers, or that lie beyond any sample index, name no samples.
    if (!std::isfinite(slot.viewStart) || !std::isfinite(slot.viewEnd))
        return {};
    const double a = std::min(slot.viewStart, slot.viewEnd);
    const double b = std::max(slot.viewStart, slot.viewEnd);
    if (a < -1.0e18 || b > 1.0e18)
        return {};
    return sampleRange(static_cast<std::int64_t>(std::trunc(a)), static_cast<std::int64_t>(std::trunc(b)),
                       slot.spectrum);
}

// Reads an optionally signed decimal integer after optional blanks; false when
// there are no digits or the value does not fit an int.
bool readInt(std::string_view& text, int& value) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (result.ec != std::errc())
        return false;
    text.remove_prefix(static_cast<std::size_t>(result.ptr - text.data()));
    return true;
}

// Splits a "Data" item "name:start,end". Text after end is ignored.
bool parseDataItem(std::string_view item, std::string_view& name, int& start, int& end) {
    const std::size_t colon = item.find(':');
    if (colon == std::string_view::npos)
        return false;
    name = item.substr(0, colon);
    std::string_view rest = item.substr(colon + 1);
    if (!readInt(rest, start) || rest.empty() || rest.front() != ',')
        return false;
    rest.remove_prefix(1);
    return readInt(rest, end);
}

bool containsNoCase(std::string_view text, std::string_view part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           }) != text.end();
}

void serveData(unsigned int handle, const char* item) {
    std::string_view name;
    int start = 0;
    int end = 0;
    if (!parseDataItem(item, name, start, end))
        return;
    const bool wantsY = containsNoCase(name, "Y");
    const bool wantsBandwidth = containsNoCase(name, "bandwidth");
    if (!wantsY && !wantsBandwidth)
        return;
    const SpectrumSlot* slot = currentSlot();
    if (!slot) {
        sendEmpty(handle, item);
        return;
    }
    const SpectrumRecord& record = slot->spectrum;
    if (wantsY) {
        const SampleRange range = sampleRange(start, end, record);
        if (range.valid)
            DDE_Send_Relative(record.samples.data() + range.lo, range.count(), handle, item);
        else
            sendEmpty(handle, item);
    }
    if (wantsBandwidth) {
        const double bandwidth = record.bandwidth;
        DDE_Send_Data_Double(&bandwidth, 1, handle, item, 1);
    }
}

void serveScreenData(unsigned int handle, const char* item) {
    const bool count = std::strcmp(item, "Count") == 0;
    const bool x = std::strcmp(item, "X Data") == 0;
    const bool y = std::strcmp(item, "Y Data") == 0;
    if (!count && !x && !y)
        return;
    const SpectrumSlot* slot = currentSlot();
    const SampleRange range = slot ? displayedRange(*slot) : SampleRange{};
    if (!range.valid) {
        sendEmpty(handle, item);
        return;
    }
    const SpectrumRecord& record = slot->spectrum;
    if (count) {
        const std::int32_t n = range.count();
        DDE_Send_Int(&n, 1, handle, item);
    } else if (x) {
        if (range.count() > kStreamedValues) {
            if (beyondReplyLimit(static_cast<std::size_t>(range.count())))
                return;
            std::shared_ptr<dde::ReplySource> source;
            try {
                source =
                    std::make_shared<MassValues>(record, range.lo, static_cast<std::size_t>(range.count()));
            } catch (const std::bad_alloc&) {
                return;
            }
            sendSource(std::move(source), handle, item);
            return;
        }
        sig::DoubleArray points = sig::DoubleArray::tryZeros(static_cast<std::size_t>(range.count()));
        sig::DoubleArray mz = sig::DoubleArray::tryZeros(static_cast<std::size_t>(range.count()));
        if (!points || !mz) {
            sendEmpty(handle, item);
            return;
        }
        for (int i = 0; i < range.count(); ++i)
            points[static_cast<std::size_t>(i)] = static_cast<double>(range.lo + i);
        const SpectrumRecord copy = record;
        Pt_tomass(points.data(), mz.data(), range.count(), copy);
        // Highest point first, so that each m/z pairs with the "Y Data" value
        // in the same place.
        DDE_Send_Data_Double(mz.data(), range.count(), handle, item, 0);
    } else {
        DDE_Send_Relative(record.samples.data() + range.lo, range.count(), handle, item);
    }
}

void serveScreenView(unsigned int handle, const char* item) {
    // The trace served is the current window's, also when another window drew since.
    const SpectrumSlot* current = currentSlot();
    if (current && current->inUse)
        takeScreenTrace(*current);
    if (std::strcmp(item, "X Name") == 0) {
        // The name of the current window's x axis, as its graph shows it; empty without one.
        std::string name;
        if (current && current->inUse && gScreenPanel == current->panel)
            ui::getAxisName(current->panel, PLOTPANEL_GRAPH, ui::AxisId::X, name);
        dde::ServerDDEWrite(handle, item, dde::CF_TEXT, name.c_str(), static_cast<int>(name.size() + 1), 0);
        return;
    }
    if (std::strcmp(item, "Count") == 0) {
        DDE_Send_Int(&gScreenCount, 1, handle, item);
        return;
    }
    const bool x = std::strcmp(item, "X Data") == 0;
    const bool y = std::strcmp(item, "Y Data") == 0;
    if (!x && !y)
        return;
    // Never more points than either array holds.
    const std::size_t n =
        std::min({static_cast<std::size_t>(std::max(gScreenCount, 0)), gScreenX.size(), gScreenY.size()});
    const int count = static_cast<int>(n);
    // Falling or constant x goes out first to last, rising x last to first:
    // the largest x always comes first.
    const int order = n > 0 && !(gScreenX[n - 1] > gScreenX[0]) ? 1 : 0;
    if (count > kStreamedValues) {
        // The arrays are replaced, never changed, by the next drawing: the
        // reply shares them as they stand now.
        if (x)
            streamArray(gScreenX, 0, n, order != 0, false, handle, item);
        else
            streamArray(gScreenY, 0, n, order != 0, false, handle, item);
        return;
    }
    if (x)
        DDE_Send_Data_Double(gScreenX.data(), count, handle, item, order);
    else
        DDE_Send_Data_Single(gScreenY.data(), count, handle, item, order);
}

template <class T>
int sendValues(const T* values, int count, unsigned int conversation, const char* item, int order) {
    if (values && count > kStreamedValues)
        return streamCopy(values, static_cast<std::size_t>(count), order != 0, false, conversation, item);
    ReplyText text;
    if (values) {
        for (int k = 0; k < count; ++k)
            text.appendValue(static_cast<double>(values[order ? k : count - 1 - k]));
    }
    return text.send(conversation, item);
}

} // namespace

int DDE_Send_Int(const std::int32_t* values, int count, unsigned int conversation, const char* item) {
    ReplyText text;
    if (values) {
        for (int k = count - 1; k >= 0; --k)
            text.appendInt(values[k]);
    }
    return text.send(conversation, item);
}

int DDE_Send_Data_Double(const double* values, int count, unsigned int conversation, const char* item,
                         int order) {
    return sendValues(values, count, conversation, item, order);
}

int DDE_Send_Data_Single(const float* values, int count, unsigned int conversation, const char* item,
                         int order) {
    return sendValues(values, count, conversation, item, order);
}

int DDE_Send_Relative(const float* values, int count, unsigned int conversation, const char* item) {
    if (values && count > kStreamedValues)
        return streamCopy(values, static_cast<std::size_t>(count), false, true, conversation, item);
    ReplyText text;
    if (values && count >= 1) {
        float largest = 0.0f;
        for (int k = 0; k < count; ++k)
            if (values[k] > largest)
                largest = values[k];
        // With nothing above 0.0 there is no scale: the values go out as they are.
        const bool scale = largest > 0.0f;
        for (int k = count - 1; k >= 0; --k)
            text.appendValue(static_cast<double>(scale ? values[k] / largest * 100.0f : values[k]));
    }
    return text.send(conversation, item);
}

int DDE_Callback(unsigned int handle, const char* topicName, const char* itemName, int xType, int dataFormat,
                 int dataSize, void* dataPtr, void* callbackData) {
    (void)dataFormat;
    (void)dataSize;
    (void)dataPtr;
    (void)callbackData;
    if (xType != dde::DDE_REQUESTDATA || !topicName || !itemName)
        return 1;
    if (std::strcmp(topicName, "Data") == 0)
        serveData(handle, itemName);
    else if (std::strcmp(topicName, "Screen_Data") == 0)
        serveScreenData(handle, itemName);
    else if (std::strcmp(topicName, "Screen_View") == 0)
        serveScreenView(handle, itemName);
    return 1;
}

int RegisterDdeService(const std::string& folder, int* status) {
    gDdeReplyBuffer.assign(kDdeReplyBufferSize, '\0');
    const int rc = dde::registerServer(kDdeServiceName, DDE_Callback, nullptr, folder);
    if (status)
        *status = rc;
    return rc == dde::DDE_NO_ERROR ? 0 : -1;
}

std::string DdeServiceUnavailableText(int status) {
    std::string reason;
    std::string runtime;
    if (status == dde::DDE_ERR_NO_RUNTIME_FOLDER) {
        os::runtimeFolder(runtime);
        reason = "The runtime folder " + runtime + " is missing, not yours or open to other users.";
    } else if (status == dde::DDE_ERR_ALREADY_REGISTERED) {
        reason = "Another running copy of the program serves it already.";
    } else {
        reason = std::string("Reason: ") + dde::statusText(status) + ".";
    }
    return std::string("The service \"") + kDdeServiceName +
           "\" could not be started, so the plot assistant cannot connect to this program.\n" + reason;
}

void ReleaseDdeService() {
    std::vector<char>().swap(gDdeReplyBuffer);
    dde::unregisterServer(kDdeServiceName);
}
