/*
 * Writes what a spectrum window shows as a text file of x,y lines. Save_Data measures the graph,
 * has textExportPoints turn the displayed range into points, shows them in a check graph and, once
 * a file is chosen, writes them. textExportPoints copies single samples while the range is short
 * for the graph; otherwise binExtremes gives it the minimum and maximum of one bin per pixel
 * column.
 */
#include "windows/text_export.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "program/file_dialogs.h"
#include "program/spectrum_slots.h"

#include "spectrum/calibration_law.h"
#include "spectrum/file_write_result.h"
#include "spectrum/header_text.h"

#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"
#include "platform/ui/controls.h"
#include "platform/ui/popups.h"

#include "panels/plotting.h"

namespace {

double massOf(double point, const SpectrumRecord& record) {
    double mz = 0.0;
    Pt_tomass(&point, &mz, 1, record);
    return mz;
}

double pointOfMass(double mz, const SpectrumRecord& record) {
    double point = 0.0;
    Mass_topt(&mz, &point, 1, record);
    return point;
}

double frequencyOf(double point, const SpectrumRecord& record) {
    double f = 0.0;
    Pt_tofreq(&point, &f, 1, record);
    return f;
}

double millisecondsOf(double point, const SpectrumRecord& record) {
    // Samples lie 1 / (2 * bandwidth) seconds apart: at a bandwidth of 500000, point 1000 is at 1
    // ms.
    return point * 1000.0 / (2.0 * record.bandwidth);
}

// Samples of one bin: the index range from the two ends, rounded and clamped to the
// samples held (a start beyond them moves to the last two); false when none is held.
bool binExtremes(const SpectrumRecord& record, std::int64_t held, double a, double b, float& lo, float& hi) {
    const std::int64_t ra = hdr::roundToInt(a);
    const std::int64_t rb = hdr::roundToInt(b);
    // The ends come in either order, because m/z falls as the point index rises. With 100 samples
    // held, ends of 150 and 160 become 98 and 99.
    std::int64_t first = std::min(ra, rb);
    std::int64_t last = std::max(ra, rb);
    if (first < 0)
        first = 0;
    if (first >= held)
        first = held - 2;
    if (last >= held)
        last = held - 1;
    // With a single sample held, held - 2 is -1, so the start is raised again and the end kept at
    // or after it.
    first = std::max<std::int64_t>(first, 0);
    last = std::max(last, first);
    if (held <= 0 || last >= held)
        return false;
    const float* s = record.samples.data();
    const auto [mn, mx] = std::minmax_element(s + first, s + last + 1);
    lo = *mn;
    hi = *mx;
    return true;
}

} // namespace

TextExportPoints textExportPoints(const SpectrumSlot& slot, int graphWidth) {
    TextExportPoints out;
    const SpectrumRecord& record = slot.spectrum;
    const int mode = slot.xAxisMode;
    if (mode == kAxisPeakList || mode == kAxisXArray) {
        out.exported = false;
        return out;
    }
    // A negative pointCount becomes 0 before the cast, which would otherwise make it a huge size.
    const std::int64_t held = static_cast<std::int64_t>(
        std::min(record.samples.size(), static_cast<std::size_t>(std::max(0, record.pointCount))));
    const double v = slot.viewStart;
    // Both ends count: a view from 10 to 19 holds 10 points.
    const std::int64_t count = hdr::roundToInt(slot.viewEnd - slot.viewStart + 1.0);
    if (mode == kAxisMz && count < 0) {
        out.negativeRange = true;
        out.exported = false;
        return out;
    }
    // At least one column, since the bin widths below are divided by w.
    const std::int64_t w = std::max(graphWidth, 1);

    auto add = [&](double x, float y) {
        out.x.push_back(x);
        out.y.push_back(y);
    };

    if (mode == kAxisChromatogram) {
        const std::int64_t s = hdr::roundToInt(v);
        const std::int64_t xs = static_cast<std::int64_t>(record.xData.size());
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t p = s + i;
            // Indexes rise, so those before the first sample are skipped, while the first one past
            // the end stops the loop.
            if (p < 0)
                continue;
            if (p >= held || p >= xs)
                break;
            add(record.xData[static_cast<std::size_t>(p)], record.samples[static_cast<std::size_t>(p)]);
        }
        return out;
    }

    // At a width of 600, 1200 points are written singly; 1201 are reduced to 600 bins, which give
    // 1200 points again.
    if (count <= 2 * w) {
        const std::int64_t f = static_cast<std::int64_t>(std::floor(v));
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t p = f + i;
            if (p < 0)
                continue;
            if (p >= held)
                break;
            const double point = static_cast<double>(p);
            double x = point;
            if (mode == kAxisTime)
                x = millisecondsOf(point, record);
            else if (mode == kAxisMz)
                x = massOf(point, record);
            else if (mode == kAxisFrequency)
                x = frequencyOf(point, record) / 1000.0;
            add(x, record.samples[static_cast<std::size_t>(p)]);
        }
        return out;
    }

    out.x.reserve(static_cast<std::size_t>(2 * w));
    out.y.reserve(static_cast<std::size_t>(2 * w));
    if (mode == kAxisMz) {
        // The view's end has the lower m/z, so starting there makes x rise. With 200 at the end
        // and 2000 at the start, 600 bins are 3 wide and the first spans 200 to 203.
        const double mEnd = massOf(slot.viewEnd, record);
        const double mStart = massOf(slot.viewStart, record);
        const double step = (mStart - mEnd) / static_cast<double>(w);
        for (std::int64_t k = 0; k < w; ++k) {
            const double pa = pointOfMass(mEnd + static_cast<double>(k) * step, record);
            const double pb = pointOfMass(mEnd + static_cast<double>(k + 1) * step, record);
            float lo = 0.0f;
            float hi = 0.0f;
            if (!binExtremes(record, held, pa, pb, lo, hi))
                break;
            // The extremes are written at the bin's two edges, not at the m/z where those samples
            // lie.
            add(massOf(pa, record), lo);
            add(massOf(pb, record), hi);
        }
        return out;
    }

    // 3000 points over 600 columns give d = 5: bin 0 covers v to v + 4 and bin 1 starts at v + 5.
    // The - 1 in b keeps these neighbours from sharing a sample.
    const double d = static_cast<double>(count) / static_cast<double>(w);
    for (std::int64_t k = 0; k < w; ++k) {
        const double a = v + static_cast<double>(k) * d;
        const double b = a + d - 1.0;
        float lo = 0.0f;
        float hi = 0.0f;
        if (!binExtremes(record, held, a, b, lo, hi))
            break;
        // Both extremes stand at the bin's start, which draws a vertical line; only the frequency
        // mode gives them separate ends.
        double xa = a;
        double xb = a;
        if (mode == kAxisTime) {
            xa = xb = millisecondsOf(a, record);
        } else if (mode == kAxisFrequency) {
            xa = frequencyOf(a, record) / 1000.0;
            xb = frequencyOf(b, record) / 1000.0;
        }
        add(xa, lo);
        add(xb, hi);
    }
    return out;
}

int Save_Data(SpectrumSlot& slot, int /*slotIndex*/) {
    int width = 0;
    ui::getCtrlWidth(slot.panel, PLOTPANEL_GRAPH, width);
    TextExportPoints points;
    {
        const WaitCursorScope wait;
        points = textExportPoints(slot, width);
        if (points.negativeRange)
            ui::messagePopup("Error", "Data points < 0");
    }
    if (!points.exported)
        return 0;
    ui::xyGraphPopup(kCheckPopupTitle, points.x, points.y);

    std::string path;
    if (FileSelectPopupinThread(path, kTextExportDialogTitle, "*.csv", "*.csv", ui::VAL_OK_BUTTON) <= 0 ||
        path.empty())
        return 0;
    os::AtomicFileWriter out;
    bool written = out.open(path, slot.spectrum.path) == 0;
    std::string text;
    for (std::size_t i = 0; written && i < points.x.size(); ++i) {
        text += os::formatC("%.6f,%.6f\r\n", points.x[i], static_cast<double>(points.y[i]));
        // Lines are gathered into writes of about 64 KB, and the last point flushes the rest. A
        // failed write ends the loop through written.
        if (text.size() >= (1u << 16) || i + 1 == points.x.size()) {
            written = out.write(text);
            text.clear();
        }
    }
    // commit is tried only when every write succeeded; the cause of a failure is fetched before
    // discard drops the output.
    if (!written || out.commit() != 0) {
        const std::string cause = out.failureCause();
        out.discard();
        const FileWriteResult refusal = cannotWrite(path, cause);
        ui::messagePopup(refusal.title, refusal.text);
    }
    return 0;
}
