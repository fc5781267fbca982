#include "transform/baseline_roll.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

bool isAnchor(const float* x, std::size_t g, const BaselineRollOptions& options) {
    const float left = x[g - 1];
    const float here = x[g];
    const float right = x[g + 1];
    if (!(left > here && right > here && static_cast<double>(here) < options.threshold)) {
        return false;
    }
    if (options.neighbourRatioLimit <= 0.0) {
        return true;
    }
    const float ratio = right / left;
    return std::fabs(static_cast<double>(ratio)) < options.neighbourRatioLimit;
}

template <class Base, class Sum> void smooth(std::vector<Base>& b, std::size_t half) {
    const std::size_t m = b.size();
    if (half == 0 || m <= 2 * half) {
        return;
    }
    const Sum width = static_cast<Sum>(2 * half + 1);
    for (std::size_t i = half; i + half < m; ++i) {
        Sum sum = 0;
        for (std::size_t j = i - half; j <= i + half; ++j) {
            sum += static_cast<Sum>(b[j]);
        }
        b[i] = static_cast<Base>(sum / width);
    }
}

template <class Base>
void correct(float* x, std::size_t count, std::size_t lo, std::size_t m, const BaselineRollOptions& options) {
    std::vector<Base> b(m, Base(0));

    for (std::size_t i = 0; i < m; ++i) {
        const std::size_t g = lo + i;
        if (g >= 1 && g + 1 < count && isAnchor(x, g, options)) {
            b[i] = static_cast<Base>(x[g]);
        }
    }

    if (options.fillGaps) {
        bool started = false;
        std::size_t p = 0;
        double v = 0.0;
        for (std::size_t q = 0; q < m; ++q) {
            if (b[q] == Base(0)) {
                continue;
            }
            const double w = static_cast<double>(b[q]);
            if (started) {
                const double span = static_cast<double>(q - p);
                for (std::size_t c = 1; c < q - p; ++c) {
                    b[p + c] = static_cast<Base>(v + static_cast<double>(c) * (w - v) / span);
                }
            }
            started = true;
            p = q;
            v = w;
        }
    }

    const std::size_t half =
        options.smoothHalfWidth > 0 ? static_cast<std::size_t>(options.smoothHalfWidth) : 0;
    if (options.sumPrecision == RollPrecision::Float && sizeof(Base) == sizeof(float)) {
        smooth<Base, float>(b, half);
    } else {
        smooth<Base, double>(b, half);
    }

    for (std::size_t i = 0; i < m; ++i) {
        const std::size_t g = lo + i;
        if (!options.includeEnds && (g == 0 || g + 1 == count)) {
            continue;
        }
        float r = static_cast<float>(static_cast<double>(x[g]) - static_cast<double>(b[i]));
        if (options.lowerClamp && static_cast<double>(r) < *options.lowerClamp) {
            r = static_cast<float>(*options.lowerClamp);
        }
        x[g] = r;
    }
}

} // namespace

int correctBaselineRoll(float* trace, int count, const BaselineRollOptions& options) {
    if (!trace || count <= 0) {
        return 0;
    }
    const std::size_t n = static_cast<std::size_t>(count);
    const std::size_t lo = static_cast<std::size_t>(std::clamp(options.windowStart, 0, count));
    const std::size_t available = n - lo;
    const std::size_t m = options.windowCount < 0
                              ? available
                              : std::min(available, static_cast<std::size_t>(options.windowCount));
    if (m == 0) {
        return 0;
    }
    if (options.baselinePrecision == RollPrecision::Float) {
        correct<float>(trace, n, lo, m, options);
    } else {
        correct<double>(trace, n, lo, m, options);
    }
    return 0;
}

BaselineRollOptions phasingRollOptions(bool fillGaps, RollPrecision baselinePrecision) {
    BaselineRollOptions options;
    options.threshold = 1.0;
    options.neighbourRatioLimit = 2.0;
    options.fillGaps = fillGaps;
    options.smoothHalfWidth = 10;
    options.baselinePrecision = baselinePrecision;
    options.sumPrecision = RollPrecision::Double;
    options.lowerClamp = -150000.0;
    return options;
}
