/*
 * Phases a transient from its excitation parameters and then refines the phase section by section.
 * The first stage transforms the record, builds a model phase, searches one constant over the
 * excited band and stores the summed phase in phaseCurve. The section stage lays out ranges,
 * copies each into a job, searches a further constant for it, and rewrites samples from phasedRe,
 * phasedIm and phaseCurve. Those halves stay unphased throughout, so sections can be rewritten
 * repeatedly without adding up phase. The remaining functions turn sections and samples into
 * curves for plotting.
 */
#include "transform/phase_fix.h"

#include "platform/os/trace.h"

#include "transform/absorption_phasing.h"
#include "transform/apodization.h"
#include "transform/baseline_roll.h"
#include "transform/phase_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// Degrees of the stage-1 grid of the section search.
constexpr int kSectionCoarse[] = {-180, -144, -108, -72, -36, 0, 36, 72, 108, 144};

} // namespace

bool standardExcitationIncomplete(const StandardExcitation& e) {
    // Exactly 0 stands for a value not given. exciteTime and extraPoint are not tested, since 0 is
    // usable for both.
    return e.finalFrequency == 0.0 || e.initialFrequency == 0.0 || e.sweepRate == 0.0 || e.delay == 0.0;
}

StandardPhasingResult standardPhaseTransient(SpectrumRecord& record, const StandardExcitation& excitation,
                                             const StandardPhasingOptions& options,
                                             PhaseSearchWorkspace& workspace, ReportSink& sink) {
    // Returns a default result when there are no samples or the transform yields no points; in the
    // second case the record has already been prepared. Past that point the steps depend on their
    // order: transform, model, constant, absorption, roll correction.
    StandardPhasingResult result;
    if (heldSampleCount(record) == 0)
        return result;
    record.truncations = 0;
    record.zerofills = 1;
    AbsorptionPhasingOptions prepare;
    prepare.removeDc = true;
    prepare.apodization = Apodization::HalfHann;
    prepare.zeroFills = 1;
    prepareTransientForPhasing(record, prepare, sink);
    const int n = transformForAbsorption(record, options.timeFft);
    if (n <= 0)
        return result;
    const auto count = static_cast<std::size_t>(n);
    // Starts at zero because the mode without a model never fills it: there the final angle is the
    // searched constant alone.
    record.phaseCurve = sig::DoubleArray::zeros(count);
    result.phased = true;
    result.pointCount = n;
    const double df = record.bandwidth / static_cast<double>(n);
    result.hzPerPoint = df;
    result.lowFrequency = std::min(excitation.initialFrequency, excitation.finalFrequency);
    result.highFrequency = std::max(excitation.initialFrequency, excitation.finalFrequency);
    result.delay = excitation.delay;
    result.signedSweepRate = excitation.sweepRate;
    const float* re = record.phasedRe.data();
    const float* im = record.phasedIm.data();
    // Has to be taken after phaseCurve is assigned above; an earlier pointer would refer to the
    // replaced array.
    double* phi = record.phaseCurve.data();

    int extraPoint = excitation.extraPoint;
    // Without a model the whole spectrum is the band and the threshold is 0, so each point with
    // positive absorption can count towards the score.
    if (options.withoutModel) {
        os::trace("datacollection mode = 1\n");
        result.withoutModel = true;
        result.bandStart = 0;
        result.bandEnd = n;
        result.threshold = 0.0;
        extraPoint = 0;
    } else {
        // Equal frequencies count as a downward sweep here. The rate is negated whatever its sign,
        // so it has to be given as a positive number for the sign to show the direction.
        if (excitation.finalFrequency <= excitation.initialFrequency)
            result.signedSweepRate = -excitation.sweepRate;
        // A band outside the spectrum is cut to it, so that nothing is read past its ends.
        const double first = std::floor(result.lowFrequency / df);
        const double last = std::ceil(result.highFrequency / df);
        // Clamped while still double, because converting a value outside the range of int is
        // undefined. The end comes first since it limits the start. With df 2 and a band of 101 to
        // 205 Hz the points are [50, 103), or [50, 80) when n is 80.
        result.bandEnd = static_cast<int>(std::clamp(last, 0.0, static_cast<double>(n)));
        result.bandStart = static_cast<int>(std::clamp(first, 0.0, static_cast<double>(result.bandEnd)));
    }
    result.extraPointTime = extraPoint != 0 ? 1.0 / record.bandwidth : 0.0;
    const int width = result.bandEnd - result.bandStart;

    if (!options.withoutModel) {
        result.threshold = phaseSearchThreshold(re + result.bandStart, im + result.bandStart, width);
        record.phaseScoreThreshold = result.threshold;
        const double rate = result.signedSweepRate;
        // The model's delay counts the excitation time as well and is shortened by one sample
        // period, 1 / bandwidth, when an extra point is set.
        const double tau = excitation.delay + excitation.exciteTime - result.extraPointTime;
        if (options.writeModelTerms) {
            // The factor 1e6 turns Hz/us into Hz/s. The term is negative for a downward sweep
            // because it uses the signed rate.
            record.secondOrderPhase = kPi / (rate * 1.0e6);
            record.firstOrderPhase = 2.0 * kPi * tau;
        }
        StartReferencedPhase model;
        model.hzPerPoint = df;
        model.harmonic = 1.0;
        model.lowFrequency = excitation.initialFrequency;
        model.signedSweepRate = rate;
        model.delay = tau;
        // Fills all points and not just the band: the band limits the scoring, but the whole
        // spectrum is phased below.
        fillStartReferencedPhase(model, 0, count, phi);
        // Adds a phase proportional to frequency, dTerm being in rad per Hz: 1e-6 adds 0.5 rad at
        // 500000 Hz. It must come before the search so that the constant is found with it in
        // place.
        if (options.dTerm != 0.0)
            for (std::size_t i = 0; i < count; ++i)
                phi[i] += options.dTerm * (df * static_cast<double>(i));
    }

    // An empty band scores nothing: C = 0 with both scores 0.
    if (width > 0) {
        PhaseSearchBand band;
        band.re = re + result.bandStart;
        band.im = im + result.bandStart;
        band.phase = phi + result.bandStart;
        band.count = width;
        band.threshold = result.threshold;
        band.sweepRate = result.signedSweepRate;
        band.delay = excitation.delay;
        const PhaseSearchResult found = searchConstantPhase(band, options.workerCount, workspace);
        result.degrees = found.degrees;
        result.score = found.score;
        result.negScore = found.negScore;
    }
    result.constant = static_cast<double>(result.degrees) * kPi / 180.0;

    float* samples = record.samples.data();
    for (std::size_t i = 0; i < count; ++i) {
        // The constant is added into the curve itself, so phaseCurve then holds the total phase.
        // Later section constants are offsets from this total.
        const double angle = phi[i] + result.constant;
        phi[i] = angle;
        samples[i] = static_cast<float>(static_cast<double>(re[i]) * std::cos(angle) -
                                        static_cast<double>(im[i]) * std::sin(angle));
    }
    if (options.traceModel)
        os::trace(
            " Initfreq = %f, Finalfreq = %f. Delay = %f, SR = %f, initC = %f, bestshift = %f, Usedelayf = "
            "%f\n",
            excitation.initialFrequency, excitation.finalFrequency, excitation.delay, result.signedSweepRate,
            0.0, result.constant, result.extraPointTime);
    // Parameters the record already has are kept. Otherwise the stored value is 45 degrees above
    // the constant applied: 10 found gives 55 stored, about 0.96 rad.
    if (record.hasPhaseParameters == 0) {
        record.zeroOrderDegrees = result.degrees + 45;
        record.zeroOrderPhase = static_cast<double>(result.degrees + 45) * kPi / 180.0;
    }
    if (options.traceModel)
        os::trace("correctroll for phased data1.\n");
    // Runs last because it works on the finished absorption values; the loop above would overwrite
    // an earlier correction.
    correctBaselineRoll(samples, n, phasingRollOptions(true, RollPrecision::Double));
    record.phased = 1;
    record.phasedDatacount = record.pointCount;
    record.domain = kDomainFrequency;
    return result;
}

double usableSectionConstant(double c) {
    // A value under the floor is not used as an angle. 0 leaves the section with the phase it
    // already has, and rewriting and recording both go through here so that they agree.
    return c < kSectionConstantFloor ? 0.0 : c;
}

namespace {

double sectionScore(const PhaseWorkerRecord& job, double c) {
    const int m = job.pointCount;
    const float* re = job.reData.data();
    const float* im = job.imData.data();
    const double* phase = job.phaseData.data();
    // Same measure as the window search: squares of the absorption above the threshold. With a
    // threshold of 0 or more, negative peaks do not count.
    double sum = 0.0;
    for (int j = 0; j < m; ++j) {
        const double angle = phase[j] + c;
        const double a =
            static_cast<double>(re[j]) * std::cos(angle) - static_cast<double>(im[j]) * std::sin(angle);
        if (a > job.threshold)
            sum += a * a;
    }
    return sum;
}

// Running best of one section's search. It refers to the job without copying it, so the job must
// outlive it.
struct SectionBest {
    const PhaseWorkerRecord& job;
    int degrees = 0; // the best so far; 0 while nothing has scored
    double score = 0.0;
    bool found = false;

    void consider(int d) {
        const double c = 2.0 * kPi * static_cast<double>(d) / 360.0;
        const double s = sectionScore(job, c);
        if (job.traceSwitch != 0)
            os::trace("Score = %f, Cterm = %f. \n", s, c);
        // Strict, so ties keep the earlier degree, and a candidate with no point above the
        // threshold never counts as found.
        if (s > score) {
            score = s;
            degrees = d;
            found = true;
        }
    }

    // from, from + step, ... while the candidate just taken is below the best + reach.
    void stage(int from, int step, int reach) {
        // The stopping point is read anew after each candidate, so it moves along when the best
        // improves. From a best of 36, stage(1, 5, 30) tries 1, 6 and so on to 66; if 66 becomes
        // the best, it goes on to 96.
        for (int d = from;; d += step) {
            // The best so far needs no second scoring. This holds for the initial 0 too, because
            // the coarse grid contains it.
            if (d != degrees)
                consider(d);
            if (d >= degrees + reach)
                break;
        }
    }
};

} // namespace

double searchSectionConstant(const PhaseWorkerRecord& job) {
    // Narrows from 36 degree steps to 5 and then to 1, each stage starting from the best of the
    // one before. A best of 41 after the second stage is refined over 37 to 44, or further if it
    // moves up. The angle is not folded: a coarse best of -180 starts the next stage at -215.
    SectionBest best{job};
    for (const int d : kSectionCoarse)
        best.consider(d);
    best.stage(best.degrees - 35, 5, 30);
    best.stage(best.degrees - 4, 1, 3);
    return best.found ? 2.0 * kPi * static_cast<double>(best.degrees) / 360.0 : kNoSectionConstant;
}

int CorrectBaseRoll(float* trace, int count) {
    // Too few points for a minimum with two neighbours leave the trace as it is; the return value
    // is 0 either way.
    if (trace == nullptr || count <= 2)
        return 0;
    correctBaselineRoll(trace, count, phasingRollOptions(true, RollPrecision::Float));
    return 0;
}

SectionLayout makeSectionLayout(int n, int p0, int p1, double step, int width) {
    SectionLayout layout;
    if (n <= 0)
        return layout;
    layout.starts.resize(static_cast<std::size_t>(n));
    layout.ends.resize(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        // Rounded from k * step each time, so rounding errors do not add up along the sections.
        // With p0 100, step 200 and width 300 the sections start at 100, 300, 500 and 700 and
        // overlap by 100 points.
        const int start = p0 + static_cast<int>(std::lround(static_cast<double>(k) * step));
        layout.starts[static_cast<std::size_t>(k)] = start;
        layout.ends[static_cast<std::size_t>(k)] = start + width;
    }
    // Set to p1 directly, so rounding cannot make the last section stop short of the range or pass
    // it.
    layout.ends.back() = p1;
    // The last section can be longer than width, hence the maximum. The extra element is for the
    // end point, which sectionScoredCount includes.
    layout.bufferLength = std::max(p1 - layout.starts.back(), width) + 1;
    return layout;
}

int sectionScoredCount(const SectionLayout& layout, int k, int pointCount) {
    const int start = layout.starts[static_cast<std::size_t>(k)];
    // The last point scored is the spectrum's last one at most.
    const int last = std::min(layout.ends[static_cast<std::size_t>(k)], pointCount - 1);
    const int first = std::max(start, 0);
    return std::clamp(last - first + 1, 0, layout.bufferLength);
}

void fillSectionJob(PhaseWorkerRecord& job, const SpectrumRecord& record, const SectionLayout& layout, int k,
                    double threshold) {
    const int held = static_cast<int>(
        std::min({record.phasedRe.size(), record.phasedIm.size(), record.phaseCurve.size()}));
    // m is at most bufferLength, so job arrays of that length are enough. The shortest of the
    // record's arrays limits it as well.
    const int m = sectionScoredCount(layout, k, std::min(held, record.pointCount));
    const int start = std::max(layout.starts[static_cast<std::size_t>(k)], 0);
    job.busyIndex = 0;
    job.resultIndex = k;
    job.threshold = threshold;
    job.pointCount = m;
    for (int j = 0; j < m; ++j) {
        const auto i = static_cast<std::size_t>(start + j);
        const auto jj = static_cast<std::size_t>(j);
        job.reData[jj] = record.phasedRe[i];
        job.imData[jj] = record.phasedIm[i];
        // The record's optimizedConstant is already included, so the constant found for the
        // section is a further offset, the same sum that rewriteSections applies.
        job.phaseData[jj] = record.phaseCurve[i] + record.optimizedConstant;
    }
}

int sectionPreview(const PhaseWorkerRecord& job, double c, float* buffer) {
    // buffer must have room for pointCount values. c is applied as given, without the floor of
    // usableSectionConstant.
    const int m = job.pointCount;
    for (int j = 0; j < m; ++j) {
        const auto jj = static_cast<std::size_t>(j);
        const double angle = job.phaseData[jj] + c;
        buffer[j] = static_cast<float>(static_cast<double>(job.reData[jj]) * std::cos(angle) -
                                       static_cast<double>(job.imData[jj]) * std::sin(angle));
    }
    CorrectBaseRoll(buffer, m);
    return m;
}

void rewriteSections(SpectrumRecord& record, const SectionLayout& layout,
                     const std::vector<double>& constants) {
    const int n =
        std::min<int>(static_cast<int>(std::min({record.samples.size(), record.phasedRe.size(),
                                                 record.phasedIm.size(), record.phaseCurve.size()})),
                      record.pointCount);
    if (n <= 0)
        return;
    for (std::size_t k = 0; k < layout.starts.size() && k < constants.size(); ++k) {
        const double c = usableSectionConstant(constants[k]);
        const int from = std::max(layout.starts[k], 0);
        const int to = std::min(layout.ends[k], n);
        // Each point is computed from the unphased halves, so where sections overlap the later one
        // replaces the earlier. With [100, 400) and [300, 600), point 350 ends with the second
        // constant. Points in no section keep their samples.
        for (int i = from; i < to; ++i) {
            const auto ii = static_cast<std::size_t>(i);
            const double angle = record.phaseCurve[ii] + record.optimizedConstant + c;
            record.samples[ii] =
                static_cast<float>(static_cast<double>(record.phasedRe[ii]) * std::cos(angle) -
                                   static_cast<double>(record.phasedIm[ii]) * std::sin(angle));
        }
    }
    // Done once over the whole trace after all sections, so that the baseline is joined across
    // their borders.
    CorrectBaseRoll(record.samples.data(), n);
}

void recordSections(SpectrumRecord& record, const SectionLayout& layout,
                    const std::vector<double>& constants) {
    const std::size_t n = layout.starts.size();
    record.rephaseStarts = sig::IntArray::copyOf(layout.starts.data(), n);
    record.rephaseEnds = sig::IntArray::copyOf(layout.ends.data(), n);
    // Zeros first, so that sections beyond the end of constants are recorded with 0.
    record.rephaseDTerms = sig::DoubleArray::zeros(n);
    for (std::size_t k = 0; k < n && k < constants.size(); ++k)
        record.rephaseDTerms[k] = usableSectionConstant(constants[k]);
    record.rephased = 1;
    record.rephaseSections = static_cast<std::int32_t>(n);
}

SectionRunPlan planSectionRun(int p0, int p1, int n, int width, bool equalDivision) {
    SectionRunPlan plan;
    // One section without equal division is turned down because the step below divides by n - 1.
    if (n <= 0 || (n == 1 && !equalDivision))
        return plan;
    if (equalDivision) {
        plan.step = static_cast<double>(p1 - p0) / static_cast<double>(n);
        plan.width = static_cast<int>(std::lround(plan.step));
        plan.halfWidth = plan.step;
    } else {
        // Places the last section so that it ends at p1: for 100 to 1000 with 4 sections of width
        // 300 the step is 200. Equal division gives 225 for both step and width.
        plan.step = static_cast<double>((p1 - p0) - width) / static_cast<double>(n - 1);
        plan.width = width;
        plan.halfWidth = static_cast<double>(width);
    }
    // Steps under 10 points are refused; step and width are filled in by then, but centres stays
    // empty.
    if (plan.step < 10.0)
        return plan;
    plan.refused = false;
    plan.centres.resize(static_cast<std::size_t>(n));
    // halfWidth holds the full width at this point, hence the factor 0.5. The centres of the
    // example are 250, 450, 650 and 850.
    for (int k = 0; k < n; ++k)
        plan.centres[static_cast<std::size_t>(k)] = static_cast<int>(
            std::lround(static_cast<double>(p0) + static_cast<double>(k) * plan.step + plan.halfWidth * 0.5));
    return plan;
}

SectionDrift sectionDrift(const std::vector<double>& centreFrequencies, const std::vector<double>& constants,
                          double d) {
    SectionDrift drift;
    for (std::size_t k = 0; k < constants.size() && k < centreFrequencies.size(); ++k) {
        // Sections without a constant are left out of all three lists, which keeps them equally
        // long. The negated test drops NaN as well.
        if (!(constants[k] > kNoSectionConstant))
            continue;
        const double x = centreFrequencies[k];
        // line must be extended before x, because x.back() still has to be the previous kept
        // section. The line starts at the first kept constant and follows slope d: 100000 Hz
        // further on, d of 1e-6 adds 0.1. A left-out section is bridged by the larger frequency
        // difference.
        if (drift.x.empty())
            drift.line.push_back(constants[k]);
        else
            drift.line.push_back(drift.line.back() + d * (x - drift.x.back()));
        drift.x.push_back(x);
        drift.y.push_back(constants[k]);
    }
    return drift;
}

namespace {

SlideTrace slideTrace(const SpectrumRecord& record, int p0, int p1, int count, double sign) {
    SlideTrace t;
    const auto m = static_cast<std::size_t>(std::max(count, 0));
    // Elements whose point lies outside the spectrum or past p1 keep x and y of 0. With p0 at -3
    // the first three elements stay so.
    t.x.assign(m, 0.0);
    t.y.assign(m, 0.0);
    const int held = std::min(static_cast<int>(record.samples.size()), record.pointCount);
    const double hz = record.pointCount > 0 ? record.bandwidth / static_cast<double>(record.pointCount) : 0.0;
    const int from = std::max(p0, 0);
    const int to = std::min({p1, held, p0 + count});
    for (int i = from; i < to; ++i) {
        const auto j = static_cast<std::size_t>(i - p0);
        t.x[j] = static_cast<double>(i) * hz;
        t.y[j] = sign * static_cast<double>(record.samples[static_cast<std::size_t>(i)]);
    }
    return t;
}

} // namespace

SlideTrace beforeSlideTrace(const SpectrumRecord& record, int p0, int p1, int count) {
    SlideTrace t = slideTrace(record, p0, p1, count, -1.0);
    double top = 0.0;
    for (const double y : t.y)
        top = std::max(top, y);
    // The trace is mirrored and then lowered by 1.2 times its highest value, which puts it below
    // zero. Samples from -5 to 10 become -10 to 5 and then -16 to -1.
    for (double& y : t.y)
        y -= 1.2 * top;
    return t;
}

SlideTrace afterSlideTrace(const SpectrumRecord& record, int p0, int p1, int count) {
    SlideTrace t = slideTrace(record, p0, p1, count, 1.0);
    double bottom = 0.0;
    for (const double y : t.y)
        bottom = std::min(bottom, y);
    // Raised by 1.2 times the depth of the lowest value, the counterpart of beforeSlideTrace:
    // samples from -5 to 10 become 1 to 16, so the two traces do not cross.
    for (double& y : t.y)
        y -= 1.2 * bottom;
    return t;
}

std::vector<double> sectionStepCurve(const std::vector<int>& starts, const std::vector<int>& ends,
                                     const std::vector<double>& constants, int count) {
    std::vector<double> curve(static_cast<std::size_t>(std::max(count, 0)), 0.0);
    if (starts.empty() || constants.empty())
        return curve;
    int from = 0;
    for (std::size_t k = 0; k < ends.size() && k < constants.size(); ++k) {
        const double value = constants[k == 0 ? 0 : k - 1];
        // Positions count from the first section's start. from moves forward only, so an overlap
        // stays with the earlier section: starts 100 and 300 with ends 400 and 600 fill elements 0
        // to 299 and then 300 to 499. Elements past the last end stay 0.
        const int to = std::min(ends[k] - starts[0], count);
        for (int j = std::max(from, 0); j < to; ++j)
            curve[static_cast<std::size_t>(j)] = value;
        from = std::max(from, to);
    }
    return curve;
}
