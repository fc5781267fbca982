#pragma once
// Replies that are lists of numbers as text: each value rounded to single precision,
// written with six decimals and a blank, the list ended by a NUL. Long ones are made piece
// by piece on the service's thread (a ReplySource) from values a subclass hands out.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

#include "platform/dde/server.h"

namespace dde {

// The shortest text of a value ("inf ", "nan "; a number takes at least
// "0.000000 ") and the room any value's text needs.
inline constexpr std::size_t kShortestValueText = 4;
inline constexpr std::size_t kValueTextRoom = 64;

// The text of one value into text (kValueTextRoom bytes): rounded to single
// precision, six decimals, then a blank. Returns its length, or 0 when it
// could not be written.
std::size_t valueText(double value, char* text);

// A reply of count values and its NUL, made piece by piece on the service's
// thread. values() gives them in the order they are sent.
class ValueTextSource : public ReplySource {
public:
    explicit ValueTextSource(std::size_t count) : count_(count) {}

    std::size_t size(const std::atomic<bool>& stop) override {
        prepare();
        std::size_t total = 1;
        char text[kValueTextRoom];
        for (std::size_t first = 0; first < count_; first += kBlock) {
            if (stop.load(std::memory_order_relaxed))
                return 0;
            const std::size_t n = std::min(kBlock, count_ - first);
            values(first, n, block_);
            for (std::size_t i = 0; i < n; ++i)
                total += valueText(block_[i], text);
        }
        return total;
    }

    std::size_t next(char* buffer, std::size_t capacity) override {
        std::size_t written = 0;
        while (written < capacity) {
            if (pendingPos_ < pendingSize_) {
                const std::size_t n = std::min(capacity - written, pendingSize_ - pendingPos_);
                std::memcpy(buffer + written, pending_ + pendingPos_, n);
                written += n;
                pendingPos_ += n;
            } else if (next_ < count_) {
                const std::size_t inBlock = next_ % kBlock;
                if (inBlock == 0)
                    values(next_, std::min(kBlock, count_ - next_), block_);
                pendingSize_ = valueText(block_[inBlock], pending_);
                pendingPos_ = 0;
                ++next_;
            } else if (!nulSent_) {
                buffer[written++] = '\0';
                nulSent_ = true;
            } else {
                break;
            }
        }
        return written;
    }

protected:
    // Called once before the values are asked for.
    virtual void prepare() {}
    // The values first .. first + n - 1 in sending order (n <= kBlock).
    virtual void values(std::size_t first, std::size_t n, double* out) = 0;

    static constexpr std::size_t kBlock = 4096;

private:
    std::size_t count_;
    std::size_t next_ = 0;
    double block_[kBlock] = {};
    char pending_[kValueTextRoom] = {};
    std::size_t pendingSize_ = 0;
    std::size_t pendingPos_ = 0;
    bool nulSent_ = false;
};

} // namespace dde
