/*
 * Measures the stretch of a trace between two cursors, either on x and y arrays or on a record's
 * samples. The mean from backgroundLevel can serve as the baseline b that centroidArea subtracts,
 * and cursorSampleIndex yields the kind of fractional index that sampleStatistics cuts to whole
 * samples. Where nothing can be measured, the optional results are empty, while centroidArea
 * leaves its centroid and area at 0.
 */
#include "deconv/spectrum_statistics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/analysis/statistics.h"
#include "platform/os/c_locale.h"
#include "spectrum/calibration_law.h"

std::optional<double> backgroundLevel(int n, const double* x, const float* y, double lo, double hi) {
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (lo < x[i] && x[i] < hi) {
            sum += y[i];
            ++count;
        }
    if (count == 0)
        return std::nullopt;
    return sum / count;
}

CentroidArea centroidArea(int n, const double* x, const float* y, double lo, double hi, double b) {
    CentroidArea r;
    if (n < 1)
        return r;
    r.yMax = y[0];
    double A = 0.0;
    double moment = 0.0;
    for (int i = 0; i + 1 < n; ++i) {
        r.yMax = std::max(r.yMax, y[i]);
        if (!(lo <= x[i + 1] && x[i] <= hi))
            continue;
        // s is twice the segment's mean height above b, and x[i] - x[i + 1] is positive because x
        // falls, so a is twice the trapezoid. Points (10, 3) and (9, 1) with b = 0 give a = 4 and
        // moment 39: centroid 9.75, area 2.
        const double s = static_cast<double>(y[i] + y[i + 1]) - 2.0 * b;
        if (s == 0.0)
            continue;
        const double a = (x[i] - x[i + 1]) * s;
        A += a;
        moment += ((y[i + 1] - b) * x[i + 1] + (y[i] - b) * x[i]) * a / s;
    }
    r.sum = A;
    if (A != 0.0) {
        r.centroid = moment / A;
        r.area = A * 0.5;
    }
    return r;
}

std::string centroidText(double centroid) {
    return os::formatC(" centroid =%11.4f", centroid);
}

std::string areaText(double area) {
    if (area > 10000.0 || area < 0.001)
        return os::formatC(" area =%6.3e", area);
    return os::formatC(" area =%9.3f", area);
}

std::optional<double> cursorSampleIndex(const SpectrumRecord& record, int xAxisMode, double value) {
    // Decided before the switch, so the axis mode has no effect on such a record.
    if (record.fileType == kFileTypeThermoRaw) {
        int index = -1;
        GetIndexFromMassXcal(value, &index, record);
        return static_cast<double>(index);
    }
    double point = 0.0;
    switch (xAxisMode) {
    case kAxisPoint:
        return value;
    case kAxisTime:
        // Milliseconds become points at two samples per hertz of bandwidth: 10 ms at 500000 Hz is
        // point 10000.
        return value * 2.0 * record.bandwidth / 1000.0;
    case kAxisMz:
        Mass_topt(&value, &point, 1, record);
        return point;
    case kAxisFrequency: {
        const double hz = value * 1000.0;
        Freq_topt(&hz, &point, 1, record);
        return point;
    }
    default:
        return std::nullopt;
    }
}

std::optional<SampleStatistics> sampleStatistics(const SpectrumRecord& record, double a, double b) {
    const long long held = static_cast<long long>(record.samples.size());
    const long long n = record.pointCount > 0 ? std::min<long long>(held, record.pointCount) : 0;
    if (n < 2 || !std::isfinite(a) || !std::isfinite(b))
        return std::nullopt;
    auto whole = [n](double v) {
        // Clamping while still a double keeps the cast to int defined for far-off cursors; two
        // cursors beyond the same end meet on one index and give no result.
        const double t = std::trunc(v);
        return static_cast<int>(std::clamp(t, 0.0, static_cast<double>(n - 1)));
    };
    SampleStatistics s;
    s.first = whole(std::min(a, b));
    s.last = whole(std::max(a, b));
    if (s.last - s.first + 1 < 2)
        return std::nullopt;
    std::vector<double> values(record.samples.data() + s.first, record.samples.data() + s.last + 1);
    if (ana::StdDev(values.data(), static_cast<int>(values.size()), &s.mean, &s.sd) != 0)
        return std::nullopt;
    return s;
}
