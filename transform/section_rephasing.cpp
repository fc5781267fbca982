/*
 * Splits the zoom window into sections, finds for each the extra phase constant D with the best
 * score, and rebuilds the absorption with those constants. The layout must come first, because a
 * search stores its result in the rephaseDTerms entry of its section, and the rebuilds must come
 * last, because they read those entries. Searches work on a copy of the record and pass results
 * back only through the storage that rephaseDTerms shares with it. A template flag picks single or
 * double precision phase arrays; the rest of the path is the same for both.
 */
#include "transform/section_rephasing.h"

#include "transform/prepared_band.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

namespace {

// Lies outside the coarse grid. If no coarse angle scores, the fine search starts from it and
// tries 401 to 409 degrees.
constexpr int kNoSectionAngle = 400; // the best angle's index while no angle has scored

// The two arrays have different element types, so the choice has to be made at compile time.
template <bool Single> const auto& zoomPhaseOf(const ProcessData& r) {
    if constexpr (Single) {
        return r.phaseZoom32;
    } else {
        return r.phaseZoom;
    }
}

template <bool Single> const auto& fullPhaseOf(const ProcessData& r) {
    if constexpr (Single) {
        return r.phaseFull32;
    } else {
        return r.phaseFull;
    }
}

// A negative count is refused before the unsigned cast; a count of zero is covered even by an
// empty array.
bool covers(std::size_t size, std::int64_t count) {
    return count >= 0 && static_cast<std::uint64_t>(count) <= size;
}

template <bool Single> bool zoomInputs(const ProcessData& r) {
    const std::int64_t z = r.zoomCount;
    return covers(r.zoomRe.size(), z) && covers(r.zoomIm.size(), z) &&
           covers(zoomPhaseOf<Single>(r).size(), z);
}

// Also requires the zoom window to end within pointCount, which keeps the length of the tail in
// rephaseFull from going below zero.
template <bool Single> bool fullInputs(const ProcessData& r) {
    const std::int64_t n = r.pointCount;
    return n >= 0 && covers(r.fftRe.size(), n) && covers(r.fftIm.size(), n) &&
           covers(fullPhaseOf<Single>(r).size(), n) && r.zoomStart >= 0 && r.zoomCount >= 0 &&
           static_cast<std::int64_t>(r.zoomStart) + r.zoomCount <= n;
}

// Only the lengths are compared. Three empty arrays pass, and the window is then rebuilt with D =
// 0 throughout.
bool sectionsValid(const ProcessData& r) {
    const std::size_t s = r.rephaseDTerms.size();
    return r.rephaseStarts.size() == s && r.rephaseEnds.size() == s;
}

// A over count points from re, im and phase, with D per point from the sections: points
// offset .. offset + count - 1 of the zoom window (offset < 0: points before it take D = 0).
template <typename P>
void rebuild(const float* re, const float* im, const P* phase, std::size_t count, double constant, double d,
             float* out) {
    // One d serves the whole run; rebuildWindow makes a separate call for each section.
    for (std::size_t k = 0; k < count; ++k) {
        const double a = static_cast<double>(phase[k]) + constant + d;
        out[k] = static_cast<float>(re[k] * std::cos(a) - im[k] * std::sin(a));
    }
}

// Writes A over the zoom window's z = 0 .. Z-1 (re, im, phase indexed by z) with each z's D.
template <typename P>
void rebuildWindow(const ProcessData& r, const float* re, const float* im, const P* phase, float* out) {
    const std::size_t z = static_cast<std::size_t>(r.zoomCount);
    const std::size_t sections = r.rephaseDTerms.size();
    if (sections == 0) {
        rebuild(re, im, phase, z, r.zeroOrderPhase, 0.0, out);
        return;
    }
    std::size_t from = 0;
    for (std::size_t j = 0; j < sections && from < z; ++j) {
        // Section j holds the points up to its end (the last section: to the window's end).
        std::size_t to = z;
        if (j + 1 < sections) {
            const std::int64_t end = r.rephaseEnds[j];
            // Section ends are inclusive, hence the + 1. Ends 25, 51 and 100 over 100 points give
            // the runs 0 to 25, 26 to 51 and 52 to 99. Clamping between from and z turns an end
            // that lies too early into an empty run and keeps a late one inside the window; the
            // loop condition from < z keeps the clamp's bounds in order.
            to = static_cast<std::size_t>(std::clamp<std::int64_t>(end + 1, static_cast<std::int64_t>(from),
                                                                   static_cast<std::int64_t>(z)));
        }
        rebuild(re + from, im + from, phase + from, to - from, r.zeroOrderPhase, r.rephaseDTerms[j],
                out + from);
        from = to;
    }
}

template <bool Single> int section(ProcessData record, int first, int last, int index) {
    const ProcessData& r = record;
    if (!zoomInputs<Single>(r) || index < 0 || static_cast<std::size_t>(index) >= r.rephaseDTerms.size() ||
        first < 0) {
        return -1;
    }
    // The last section's end is Z itself, one past the final point, so it is cut back here: 52 to
    // 100 with Z = 100 scores the 48 points 52 to 99. A range with nothing left gets count 0 and
    // null pointers, so no offset is added to an array that may be too short.
    const std::int64_t stop = std::min<std::int64_t>(last, r.zoomCount - 1);
    const int count = stop >= first ? static_cast<int>(stop - first + 1) : 0;
    const double threshold = r.noiseWidth * r.rephaseSnThreshold + r.noiseLevel;
    // Declared outside the branch because phaseData points into it and is used after the branch
    // ends.
    sig::DoubleArray phase;
    const double* phaseData = nullptr;
    if constexpr (Single) {
        phase = sig::DoubleArray::uninitialized(static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k) {
            phase[static_cast<std::size_t>(k)] = r.phaseZoom32[static_cast<std::size_t>(first + k)];
        }
        phaseData = phase.data();
    } else {
        phaseData = count > 0 ? r.phaseZoom.data() + first : nullptr;
    }
    PreparedBand band(count > 0 ? r.zoomRe.data() + first : nullptr,
                      count > 0 ? r.zoomIm.data() + first : nullptr, phaseData, count, threshold);

    int bestIndex = kNoSectionAngle;
    // This starting value never reaches the record: it is stored only when a score above zero was
    // found, and by then it has been replaced.
    double bestAngle = 4.0;
    double bestScore = 0.0;
    const auto tryAngle = [&](int degrees) {
        const double angle = 2.0 * std::numbers::pi * degrees / 360.0;
        // The trial angle is added to the automatic constant, so the stored D is relative to
        // zeroOrderPhase and the rebuilds must add both.
        const double score = band.score(r.zeroOrderPhase + angle);
        if (score > bestScore) {
            bestScore = score;
            bestIndex = degrees;
            bestAngle = angle;
        }
    };
    for (int degrees = -180; degrees <= 170; degrees += 10) {
        tryAngle(degrees);
    }
    // Frozen so that a better fine angle does not move the loop's bounds. A coarse best of 30
    // tries 31 to 39; one of 170 tries 171 to 179, which closes the circle.
    const int coarse = bestIndex;
    for (int degrees = coarse + 1; degrees <= coarse + 9; ++degrees) {
        tryAngle(degrees);
    }
    // A section in which no angle ever scored has no better constant than the automatic
    // phasing's own.
    record.rephaseDTerms[static_cast<std::size_t>(index)] = bestScore > 0.0 ? bestAngle : 0.0;
    return 0;
}

template <bool Single> int rephaseZoom(ProcessData& r) {
    if (!zoomInputs<Single>(r) || !sectionsValid(r)) {
        return -1;
    }
    sig::FloatArray out = sig::FloatArray::uninitialized(static_cast<std::size_t>(r.zoomCount));
    rebuildWindow(r, r.zoomRe.data(), r.zoomIm.data(), zoomPhaseOf<Single>(r).data(), out.data());
    r.rephasedZoom = out;
    return 0;
}

template <bool Single> int rephaseFull(ProcessData& r) {
    if (!fullInputs<Single>(r) || !sectionsValid(r)) {
        return -1;
    }
    const std::size_t n = static_cast<std::size_t>(r.pointCount);
    const std::size_t start = static_cast<std::size_t>(r.zoomStart);
    const std::size_t end = start + static_cast<std::size_t>(r.zoomCount);
    const float* re = r.fftRe.data();
    const float* im = r.fftIm.data();
    const auto* phase = fullPhaseOf<Single>(r).data();
    sig::FloatArray out = sig::FloatArray::uninitialized(n);
    // The spectrum is rebuilt in three adjoining runs. With 1000 points, zoomStart 200 and
    // zoomCount 300, points 0 to 199 and 500 to 999 take D = 0, and 200 to 499 take the D of their
    // section.
    rebuild(re, im, phase, start, r.zeroOrderPhase, 0.0, out.data());
    rebuildWindow(r, re + start, im + start, phase + start, out.data() + start);
    rebuild(re + end, im + end, phase + end, n - end, r.zeroOrderPhase, 0.0, out.data() + end);
    r.rephasedFull = out;
    return 0;
}

template <bool Single> int rephaseRecord(ProcessData& r) {
    // Both sets of inputs are checked before the section arrays are replaced. The calls below
    // repeat these checks on unchanged inputs, and the arrays made here have matching lengths, so
    // their results need no test.
    if (!zoomInputs<Single>(r) || !fullInputs<Single>(r)) {
        return -1;
    }
    const ZoomSectionLayout layout = rephaseSectionLayout(r.zoomCount, r.rephaseSections);
    r.rephaseStarts = layout.starts;
    r.rephaseEnds = layout.ends;
    // Must have its full length before the searches, since section refuses an index beyond it.
    r.rephaseDTerms = sig::DoubleArray::zeros(layout.starts.size());
    for (std::size_t i = 0; i < layout.starts.size(); ++i) {
        section<Single>(r, layout.starts[i], layout.ends[i], static_cast<int>(i));
    }
    rephaseZoom<Single>(r);
    rephaseFull<Single>(r);
    r.rephased = 1;
    return 0;
}

} // namespace

ZoomSectionLayout rephaseSectionLayout(std::int64_t zoomCount, std::int32_t sections) {
    std::int64_t s = std::max<std::int32_t>(sections, 1);
    const std::int64_t z = std::max<std::int64_t>(zoomCount, 0);
    // Dividing by s + 1 leaves the last section the longest: 100 points in 3 sections give a
    // length of 25 and sections of 26, 26 and 48 points.
    const std::int64_t length = z / (s + 1);
    if (length == 0) {
        // Three points with five sections asked for give two sections: point 0, then points 1 and
        // 2. One point or none gives no section.
        s = std::max<std::int64_t>(z - 1, 0);
    }
    ZoomSectionLayout layout;
    layout.starts = sig::IntArray::uninitialized(static_cast<std::size_t>(s));
    layout.ends = sig::IntArray::uninitialized(static_cast<std::size_t>(s));
    std::int64_t start = 0;
    for (std::int64_t i = 0; i < s; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        const std::int64_t end = i + 1 < s ? start + length : z;
        layout.starts[at] = static_cast<std::int32_t>(start);
        layout.ends[at] = static_cast<std::int32_t>(end);
        start = end + 1;
    }
    return layout;
}

int RephaseDataThreaded64f(ProcessData* record) {
    return rephaseRecord<false>(*record);
}
int RephaseData64f(ProcessData* record) {
    return rephaseRecord<false>(*record);
}
int RephaseDataThreaded32f(ProcessData* record) {
    return rephaseRecord<true>(*record);
}
int RephaseData32f(ProcessData* record) {
    return rephaseRecord<true>(*record);
}
// The record must already hold a rephaseDTerms long enough for this zero-based index, otherwise
// the result is -1.
int RephaseSection64f(ProcessData record, int first, int last, int section_) {
    return section<false>(record, first, last, section_);
}
int RephaseSection32f(ProcessData record, int first, int last, int section_) {
    return section<true>(record, first, last, section_);
}
int RePhaseZoomData64f(ProcessData* record) {
    return rephaseZoom<false>(*record);
}
int RePhaseZoomData32f(ProcessData* record) {
    return rephaseZoom<true>(*record);
}
int RePhaseTheData64f(ProcessData* record) {
    return rephaseFull<false>(*record);
}
int RePhaseTheData32f(ProcessData* record) {
    return rephaseFull<true>(*record);
}
