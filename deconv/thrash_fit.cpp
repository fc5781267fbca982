#include "deconv/thrash_fit.h"

#include "deconv/cluster_fit.h"
#include "deconv/point_index.h"
#include "spectrum/calibration_law.h"

namespace thrash_fit {

namespace {

// Candidates of the fit tested together for whether any can reach the S/N threshold (the
// smallest block), the most taken at a time (a multiple of it), and the blocks tested as one
// before they are tested one by one.
constexpr int kCandidateBlock = 8;
constexpr std::size_t kCandidateChunk = 1024;
constexpr int kBlockGroup = 8;

using cluster_fit::cutOff;
using cluster_fit::scaleFactor;
using deconv_points::nearest;

// The indexes of the pattern from its most abundant term down, equal terms by index. An
// averagine pattern does not fall up to its first largest term and does not rise after it (its
// far ends may be runs of 0); its order then comes from merging the two sides outwards from
// that term, a run of equal terms before it in index order, and on equal terms the side before
// it (the lower indexes) first. Any other pattern is sorted.
void byAbundance(const std::vector<double>& t, int iMax, std::vector<int>& order) {
    const int size = static_cast<int>(t.size());
    order.resize(t.size());
    auto at = [&](int i) { return t[static_cast<std::size_t>(i)]; };
    bool unimodal = true;
    for (int i = 0; i < iMax && unimodal; ++i)
        unimodal = at(i) <= at(i + 1);
    for (int i = iMax; i + 1 < size && unimodal; ++i)
        unimodal = at(i) >= at(i + 1);
    if (!unimodal) {
        for (int i = 0; i < size; ++i)
            order[static_cast<std::size_t>(i)] = i;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return at(a) > at(b); });
        return;
    }
    int left = iMax - 1;
    int right = iMax + 1;
    std::size_t k = 0;
    order[k++] = iMax;
    while (left >= 0 || right < size) {
        if (right >= size || (left >= 0 && at(left) >= at(right))) {
            int from = left;
            while (from > 0 && at(from - 1) == at(left))
                --from;
            for (int i = from; i <= left; ++i)
                order[k++] = i;
            left = from - 1;
        } else {
            order[k++] = right++;
        }
    }
}

// The least double x, in the order of the doubles from -infinity to infinity, from which
// holds(x) holds, for a test that does not fall as x rises; not a number when it does not hold at
// infinity (so that no x compares at or above it).
template <class Test> double leastWhere(Test holds) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (!holds(inf))
        return std::numeric_limits<double>::quiet_NaN();
    if (holds(-inf))
        return -inf;
    // Doubles other than not a number keep their order as these 64-bit keys.
    constexpr std::uint64_t sign = std::uint64_t{1} << 63;
    auto key = [](double x) {
        const std::uint64_t b = std::bit_cast<std::uint64_t>(x);
        return (b & sign) != 0 ? ~b : b | sign;
    };
    auto value = [](std::uint64_t k) { return std::bit_cast<double>((k & sign) != 0 ? k & ~sign : ~k); };
    std::uint64_t lo = key(-inf);
    std::uint64_t hi = key(inf);
    while (hi - lo > 1) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        if (holds(value(mid)))
            hi = mid;
        else
            lo = mid;
    }
    return value(hi);
}

// The pattern, its top and its order by abundance are kept for the next charge of the same
// pattern (every charge beyond the table's last row has it): a distribution of the same making
// (a number other than 0) is the one they were made from. False when the pattern is empty.
bool orderPattern(const IsotopeDistribution& d, std::uint64_t pattern, std::vector<double>& theory,
                  CandidateWork& work) {
    if (pattern == 0 || pattern != work.patternMade) {
        cluster_fit::patternOf(d, theory);
        work.patternMade = pattern;
        if (!theory.empty() && !(theory == work.orderedPattern)) {
            int top = 0;
            for (int i = 1; i < static_cast<int>(theory.size()); ++i)
                if (theory[static_cast<std::size_t>(i)] > theory[static_cast<std::size_t>(top)])
                    top = i;
            byAbundance(theory, top, work.byAbundance);
            work.orderedPattern = theory;
            work.orderedTop = top;
        }
    }
    return !theory.empty();
}

// 1 / factor of each scale of the grid (to within rounding).
const std::array<double, kScaleSteps>& perScaleFactor() {
    static const std::array<double, kScaleSteps> perFactor = [] {
        std::array<double, kScaleSteps> per{};
        for (int k = 0; k < kScaleSteps; ++k)
            per[static_cast<std::size_t>(k)] = 1.0 / scaleFactor(k);
        return per;
    }();
    return perFactor;
}

// Where a candidate of the fit lies: its m/z c, its point and its last peak's, the straight line
// between them that the fit reads through, its neutral mass, and what it is fitted on (see
// WalkFit::settingOf).
struct PlacedCandidate {
    double c = 0.0;
    long long pCur = 0;
    long long pLast = 0;
    double perMz = 0.0;
    double mass = 0.0;
    CandidateWork::Setting setting;
    bool comparable = false;

    // The fractional point of m/z x on the line.
    double at(double x) const { return static_cast<double>(pCur) - (x - c) * perMz; }
};

// The sums of one candidate's fit over the scale grid: the squares of the residuals against the
// pattern, of the valleys and of the peak below the first, the tallest scaled peak, and the
// pattern's squares and terms taken.
struct ScaleSums {
    std::array<double, kScaleSteps> dsum{};
    std::array<double, kScaleSteps> valleys{};
    std::array<double, kScaleSteps> below{};
    std::array<double, kScaleSteps> hmax{};
    double t2 = 0.0;
    int count = 0;
};

// One fit of the walk: the candidates of a charge window slid over the residual (see
// walkMatch). A candidate goes through the fit's steps in turn, each of which may give it up:
// its windows (the amplitude and the scale they give, against the threshold gate), the pattern's
// cut-off at its mass, the quick test of every scale's sum of squares, the sums over the scale
// grid, the best scale, and the S/N gate before its figure of merit is stored.
class WalkFit {
public:
    WalkFit(const FitContext& ctx, int charge, double startMz, double endMz, double baseMz, int n,
            double* out, double target)
        : ctx_(ctx), s_(ctx.maxima), theory_(ctx.theory), work_(ctx.candidates), out_(out), n_(n),
          target_(target), screen_(target > 0.0), startMz_(startMz), endMz_(endMz), baseline_(ctx.baseline),
          noise_(ctx.noise), threshold_(ctx.threshold), z_(charge), iMax_(work_.orderedTop),
          maxTheo_(theory_[static_cast<std::size_t>(iMax_)]), last_(static_cast<int>(theory_.size()) - 1),
          perFactor_(perScaleFactor()) {
        setSteps(baseMz);
        setThresholdGate();
        setBlockBounds();
        work_.anyFailed = false;
    }

    // Fits the candidates from the window's start to its end; true as soon as one reaches the
    // target (a screen).
    bool fitCandidates();

private:
    double point(double mz) const { return One_mass_topt(mz, ctx_.record); }
    static long long index(double p) { return static_cast<long long>(p); }

    void setSteps(double baseMz);
    void setThresholdGate();
    void setBlockBounds();
    void fillOffsets(int end) {
        for (; offsetsFilled_ < end; ++offsetsFilled_)
            isotopeOffset_[static_cast<std::size_t>(offsetsFilled_)] = offsetsFilled_ * kFitIsotopeStep / z_;
    }
    bool gridReaches(double scale) const;
    bool topReaches(double scale) const {
        return monotone_ ? scale >= work_.gateLeastScale : gridReaches(scale);
    }

    // The candidates of the next chunk from m/z c on; their count.
    std::size_t nextChunk(double& c);
    void convertWanted();
    bool fitWholeChunk(std::size_t size);
    bool fitChunkInBlocks(std::size_t size);
    bool blockUnreachable(std::size_t ja, std::size_t jb) const;

    bool settingOf(double c, long long pCur, long long pLast, double mass, CandidateWork::Setting& out) const;
    bool candidate(std::size_t j);
    bool place(std::size_t j, PlacedCandidate& p) const;
    bool fitPlaced(const PlacedCandidate& p, bool& pastFit);
    double window(const PlacedCandidate& p, double centre) const;
    bool amplitudeScale(const PlacedCandidate& p, double mzMA, double& scale0) const;
    void takeCutOff(double mass);
    Isotope isotopeAt(const PlacedCandidate& p, int i) const;
    bool everyScaleSpent(const std::array<double, kScaleSteps>& ys, double a, double b, double cc) const;
    bool spentEarly(const PlacedCandidate& p, double scale0);
    bool scaleSums(const PlacedCandidate& p, double scale0, bool quadratic, ScaleSums& sums) const;
    double bestFigureOfMerit(const ScaleSums& sums, double scale0, double& bestScale) const;
    bool signalToNoiseReached(double c) const;

    const FitContext& ctx_;
    const RangeMaxima& s_;
    const std::vector<double>& theory_;
    CandidateWork& work_;
    double* out_;
    int n_;
    double target_;
    bool screen_;
    double startMz_;
    double endMz_;
    double baseline_;
    double noise_;
    double threshold_;
    double z_;
    int iMax_;
    double maxTheo_;
    int last_;
    const std::array<double, kScaleSteps>& perFactor_;

    // The candidates' m/z step and the point of the array's first entry; the fit's m/z steps,
    // each worked out once per charge as the candidates use it.
    float step_ = 0.0f;
    long long pBase_ = 0;
    double span_ = 0.0;
    double h_ = 0.0;
    double isotopeStep_ = 0.0;
    double valleyFar_ = 0.0;
    double valleyNear_ = 0.0;
    // The offsets of the isotopes from a candidate's m/z: those up to the most abundant one at
    // once, the others when a candidate first passes the threshold gate (most screens over noise
    // have none that does).
    std::array<double, kAveragineColumns> isotopeOffset_{};
    int offsetsEnd_ = 0;
    int offsetsFilled_ = 0;

    // The threshold gate: the pattern's top scaled by the largest factor bounds every scale's
    // peak height.
    bool gateOnTop_ = false;
    double gridEnds_[2] = {0.0, 0.0};
    bool monotone_ = false;
    double surelyBelow_ = 0.0;
    double leastPassingSum_ = 0.0;

    // The bounds of the block test: the shares of the span the windows' edges lie at.
    double spanShareLo_ = 0.0;
    double spanShareHi_ = 0.0;
    bool blocks_ = false;
    // The m/z reach of a candidate's fit below and above it (see settingOf).
    double reachBelow_ = 0.0;
    double reachAbove_ = 0.0;

    // The cut-off of the last candidate's mass and the bound of its sums of squares, and the
    // point of the last stored candidate.
    double lastCutMass_ = std::numeric_limits<double>::quiet_NaN();
    double cut_ = 0.0;
    double t2Full_ = 0.0;
    double bound_ = 0.0;
    long long previousPoint_ = 0;
};

void WalkFit::setSteps(double baseMz) {
    const long long pStart = nearest(point(startMz_));
    pBase_ = nearest(point(baseMz));
    const double a = One_pt_tomass(static_cast<double>(pStart - 1), ctx_.record);
    const double b = One_pt_tomass(static_cast<double>(pStart), ctx_.record);
    float step = 0.25f * static_cast<float>(a - b);
    if (step > 0.01f)
        step = 0.01f;
    if (!(step >= 0.002f))
        step = 0.002f;
    step_ = step;
    span_ = (last_ > 0 ? last_ : 1) * kSpanIsotopeStep / z_;
    h_ = kFitIsotopeStep / (2.0 * z_);
    isotopeStep_ = kFitIsotopeStep / z_;
    valleyFar_ = 2.0 * kFitIsotopeStep / (3.0 * z_);
    valleyNear_ = kFitIsotopeStep / (3.0 * z_);
    offsetsEnd_ = std::min(last_ + 1, kAveragineColumns);
    fillOffsets(std::min(iMax_ + 1, offsetsEnd_));
}

// Whether some factor of the scale grid lifts the pattern's top, at the given scale, above the
// threshold (with gateOnTop). The scaled top is monotone in the factor, so one end of the grid or
// the other reaches when any factor does.
bool WalkFit::gridReaches(double scale) const {
    for (double f : gridEnds_)
        if (std::max(0.0, f * scale * maxTheo_) / (2.0 * noise_) > threshold_)
            return true;
    return false;
}

void WalkFit::setThresholdGate() {
    gateOnTop_ = noise_ > 0.0 && threshold_ >= 0.0;
    gridEnds_[0] = scaleFactor(0);
    gridEnds_[1] = scaleFactor(kScaleSteps - 1);
    // With a pattern top above 0 the test does not fall as the scale rises (and no scale at or
    // below 0 passes it): it holds exactly from the least scale where it holds, found by halving
    // the doubles once for each threshold, noise and pattern top.
    monotone_ = gateOnTop_ && maxTheo_ > 0.0 && std::isfinite(maxTheo_);
    CandidateWork& work = work_;
    if (monotone_ &&
        !(work.gateThreshold == threshold_ && work.gateNoise == noise_ && work.gateTop == maxTheo_)) {
        work.gateThreshold = threshold_;
        work.gateNoise = noise_;
        work.gateTop = maxTheo_;
        work.gateLeastScale = leastWhere([this](double scale) { return gridReaches(scale); });
    }
    // With the test monotone, a height above the baseline this far below the least scale's
    // height gives a scale below the least one, without the division (the margin lies far above
    // the rounding of the product and of the division).
    surelyBelow_ = monotone_ && std::isfinite(work.gateLeastScale)
                       ? work.gateLeastScale * maxTheo_ * (1.0 - 1e-12)
                       : -std::numeric_limits<double>::infinity();
    // The amplitude of three windows is their sum divided by 3. The height above the baseline,
    // sum / 3 - baseline as rounded, does not fall as the sum rises, so it lies below surelyBelow
    // exactly for the sums below the least one where it does not: the test without the division,
    // found once for each baseline and surelyBelow.
    if (!(work.sumBaseline == baseline_ && work.sumSurelyBelow == surelyBelow_)) {
        work.sumBaseline = baseline_;
        work.sumSurelyBelow = surelyBelow_;
        const double baseline = baseline_;
        const double surelyBelow = surelyBelow_;
        work.leastPassingSum = leastWhere([&](double sum) { return !(sum / 3.0 - baseline < surelyBelow); });
    }
    leastPassingSum_ = work.leastPassingSum;
}

// Whether no candidate from ca to cb can reach the threshold: the points every one of their
// amplitude windows can cover, from the exact points of the first and the last candidate (the
// conversions keep the order of the m/z values; one point of margin for rounding) and the range
// of the linear conversion between them, hold no value high enough. Here the bounds of that
// conversion's share of the span.
void WalkFit::setBlockBounds() {
    const double offset = iMax_ > 0 ? isotopeStep_ : 0.0;
    const double topOffset = isotopeOffset_[static_cast<std::size_t>(iMax_)];
    // The offsets of the windows from a candidate's m/z, widened by the rounding of the m/z the
    // candidates work them out from (a few units in the last place of the largest).
    const double mzTop = std::fabs(startMz_) + std::fabs(endMz_) + topOffset + offset + h_;
    const double offMargin =
        1e-9 + 4.0 * (std::nextafter(mzTop, std::numeric_limits<double>::infinity()) - mzTop);
    const double offLo = topOffset - offset - h_ - offMargin;
    const double offHi = topOffset + offset + h_ + offMargin;
    // 1 / span widened either way, far beyond the rounding of these products and of the
    // difference of each candidate's m/z and the end of its span.
    const double perSpanHi = 1.0 / (span_ * (1.0 - 1e-6));
    const double perSpanLo = 1.0 / (span_ * (1.0 + 1e-6));
    // The share t = o / D of the span that a window edge's offset o makes, over the offsets of
    // the windows and the widened span.
    const double shares[4] = {offLo * perSpanHi, offLo * perSpanLo, offHi * perSpanHi, offHi * perSpanLo};
    spanShareLo_ = std::min(std::min(shares[0], shares[1]), std::min(shares[2], shares[3]));
    spanShareHi_ = std::max(std::max(shares[0], shares[1]), std::max(shares[2], shares[3]));
    blocks_ = gateOnTop_ && maxTheo_ > 0.0;
    reachBelow_ = 2.0 * isotopeStep_;
    reachAbove_ = span_ + (last_ + 3) * isotopeStep_;
}

__attribute__((always_inline)) inline bool WalkFit::blockUnreachable(std::size_t ja, std::size_t jb) const {
    const CandidateWork& work = work_;
    const double pa = static_cast<double>(nearest(work.points[ja]));
    const double pb = static_cast<double>(nearest(work.points[jb]));
    const double la = static_cast<double>(nearest(work.lastPoints[ja]));
    const double lb = static_cast<double>(nearest(work.lastPoints[jb]));
    const double curLo = std::min(pa, pb) - 1.0;
    const double curHi = std::max(pa, pb) + 1.0;
    const double lastLo = std::min(la, lb) - 1.0;
    const double lastHi = std::max(la, lb) + 1.0;
    // A window edge at offset o from a candidate lies at pCur - o (pCur - pLast) / D, D the m/z
    // from the candidate to the end of its span: (1 - t) pCur + t pLast with t = o / D. That is
    // linear in each of pCur, pLast and t, so over their ranges it lies between the least and the
    // largest of its values at their ends.
    double linLo = std::numeric_limits<double>::infinity();
    double linHi = -std::numeric_limits<double>::infinity();
    for (const double cur : {curLo, curHi})
        for (const double lastPoint : {lastLo, lastHi})
            for (const double t : {spanShareLo_, spanShareHi_}) {
                const double at = cur + t * (lastPoint - cur);
                linLo = std::min(linLo, at);
                linHi = std::max(linHi, at);
            }
    if (!std::isfinite(linLo) || !std::isfinite(linHi) || linHi - linLo > 1e9)
        return false;
    // Every window of the block truncates positions that lie within these bounds widened by the
    // rounding of the positions and of the bounds, and truncation does not fall as the position
    // rises: the windows read no point outside the truncated bounds.
    const double eps = 1e-9 + 1e-12 * (std::fabs(linLo) + std::fabs(linHi));
    double top = s_.largest(deconv_points::truncated(linLo - eps), deconv_points::truncated(linHi + eps), 1);
    if (!(top == top))
        return false;
    top = std::max(top, 0.0);
    double amplitude = top;
    if (iMax_ > 0) {
        const double sum = top + top + top;
        if (sum < leastPassingSum_)
            return true;
        amplitude = sum / 3.0;
    }
    return amplitude - baseline_ < surelyBelow_ || !topReaches((amplitude - baseline_) / maxTheo_);
}

// Candidates on the same two points (of their m/z and of the end of their span), of the same
// cut-off and low-mass rule, fit alike up to the S/N gate when every m/z the fit works out from
// theirs lies in the binade of theirs and their m/z share its last bit: each such m/z is theirs
// plus an offset rounded onto the same grid in the same way (ties included), so every offset,
// point, read and sum is the same to the last bit. Only the S/N gate and the stored position
// convert the m/z itself. A candidate set like the last one given up before its S/N gate is
// given up as well. The m/z reach from two isotope steps below the candidate to above the end of
// its span and its last isotope's valley.
bool WalkFit::settingOf(double c, long long pCur, long long pLast, double mass,
                        CandidateWork::Setting& out) const {
    const double lo = c - reachBelow_;
    const double hi = c + reachAbove_;
    if (!(lo > 0.0 && std::isfinite(hi)))
        return false;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(c);
    if ((std::bit_cast<std::uint64_t>(lo) >> 52) != (bits >> 52) ||
        (std::bit_cast<std::uint64_t>(hi) >> 52) != (bits >> 52))
        return false;
    out = {pCur, pLast, std::trunc(mass / 1000.0), mass < 1500.0, (bits >> 52) << 1 | (bits & 1)};
    return true;
}

// One candidate: its figure of merit stored (the fit), or whether it reaches the target (the
// screen). A candidate that ends before its S/N gate is noted as given up.
__attribute__((always_inline)) inline bool WalkFit::candidate(std::size_t j) {
    PlacedCandidate p;
    if (!place(j, p))
        return false;
    bool pastFit = false;
    const bool reached = fitPlaced(p, pastFit);
    if (p.comparable && !pastFit) {
        work_.failed = p.setting;
        work_.anyFailed = true;
    }
    return reached;
}

// A candidate at an m/z or a point that is no number, beyond 2^40 points, or whose points lie
// absurdly far apart, has nothing to fit. For any other, every position the fit reads (within
// about 110 m/z of it) lies within 2^62 points and converts to an index as it stands. A
// candidate set like the last one given up is not placed either.
__attribute__((always_inline)) inline bool WalkFit::place(std::size_t j, PlacedCandidate& p) const {
    const CandidateWork& work = work_;
    const double c = work.mz[j];
    const double mzLast = c + span_;
    if (!(std::isfinite(c) && std::fabs(work.points[j]) <= deconv_points::kFarPoint &&
          std::fabs(work.lastPoints[j]) <= deconv_points::kFarPoint))
        return false;
    p.c = c;
    p.pCur = deconv_points::nearestWithin(work.points[j]);
    p.pLast = deconv_points::nearestWithin(work.lastPoints[j]);
    p.mass = ctx_.trap >= 0.0 ? z_ * c - z_ * kClusterProtonMass : z_ * c + z_ * kClusterProtonMass;
    p.comparable = settingOf(c, p.pCur, p.pLast, p.mass, p.setting);
    if (p.comparable && work.anyFailed && p.setting == work.failed)
        return false;
    p.perMz = static_cast<double>(p.pCur - p.pLast) / (mzLast - c);
    return std::fabs(p.perMz) <= 1e15;
}

__attribute__((always_inline)) inline bool WalkFit::fitPlaced(const PlacedCandidate& p, bool& pastFit) {
    const double mzMA = p.c + isotopeOffset_[static_cast<std::size_t>(iMax_)];
    double scale0 = 0.0;
    if (!amplitudeScale(p, mzMA, scale0))
        return false;
    fillOffsets(offsetsEnd_);
    takeCutOff(p.mass);
    const bool quadratic = t2Full_ > 0.0 && scale0 > 0.0 && std::isfinite(scale0);
    if (quadratic && spentEarly(p, scale0))
        return false;
    ScaleSums sums;
    if (!scaleSums(p, scale0, quadratic, sums))
        return false;
    double bestScale = 0.0;
    const double fom = bestFigureOfMerit(sums, scale0, bestScale);
    if (!(fom > 0.0) || (screen_ && !(fom >= target_)))
        return false;
    pastFit = true;
    if (!signalToNoiseReached(p.c))
        return false;
    if (screen_)
        return true;
    // match stores the most abundant position converted through the calibration; its reads go
    // through the straight line between the candidate's point and its last peak's, which at high
    // resolution lies up to a point off the calibration's curve inside the cluster, so that the
    // position stored lies that far from the peak the fit read there (every cluster a point high
    // in m/z). The walk stores the position the fit read.
    storeFigureOfMerit(out_, n_, ctx_.storeReadPosition ? p.at(mzMA) : point(mzMA), pBase_, fom, bestScale,
                       previousPoint_);
    return false;
}

// The largest residual of the window around centre.
__attribute__((always_inline)) inline double WalkFit::window(const PlacedCandidate& p, double centre) const {
    return s_.largest(index(p.at(centre + h_)), index(p.at(centre - h_)));
}

// The amplitude of the candidate's windows (its most abundant peak's, or the mean of it and its
// neighbours') and the pattern's scale it gives; false when no scale of the grid lifts the
// pattern's top above the threshold.
__attribute__((always_inline)) inline bool WalkFit::amplitudeScale(const PlacedCandidate& p, double mzMA,
                                                                   double& scale0) const {
    double amplitude = window(p, mzMA);
    if (iMax_ > 0) {
        const double sum = amplitude + window(p, mzMA - isotopeStep_) + window(p, mzMA + isotopeStep_);
        if (sum < leastPassingSum_)
            return false;
        amplitude = sum / 3.0;
    }
    if (amplitude - baseline_ < surelyBelow_)
        return false;
    scale0 = (amplitude - baseline_) / maxTheo_;
    return !(gateOnTop_ && !topReaches(scale0));
}

// The pattern's cut-off at the candidate's mass, the squares of the terms at or above it, and
// the sums of squares at or above which the figure of merit stays at or below 0 (the fit) or
// below the target (the screen); worked out again only when the mass's thousands change.
__attribute__((always_inline)) inline void WalkFit::takeCutOff(double mass) {
    const double cutMass = std::trunc(mass / 1000.0);
    if (cutMass == lastCutMass_)
        return;
    lastCutMass_ = cutMass;
    cut_ = cutOff(mass);
    t2Full_ = 0.0;
    int countFull = 0;
    for (double t : theory_)
        if (t >= cut_ * maxTheo_) {
            t2Full_ += t * t;
            ++countFull;
        }
    const double w = 2 * countFull + 1;
    bound_ = screen_ ? w / (target_ + w / t2Full_) * (1.0 + 1e-9) : t2Full_;
}

// The residual at isotope i of the candidate (interpolated) and the highest point of the valley
// above it, both less the baseline.
__attribute__((always_inline)) inline Isotope WalkFit::isotopeAt(const PlacedCandidate& p, int i) const {
    const double x = p.c + isotopeOffset_[static_cast<std::size_t>(i)];
    const double o = cluster_fit::interpolated(s_, p.at(x), baseline_, index);
    const double valley = s_.largest(index(p.at(x + valleyFar_)), index(p.at(x + valleyNear_))) - baseline_;
    return Isotope{o, valley};
}

// Whether every scale's sum of squares reaches the bound, from terms taken so far: with y = 1 /
// (scale0 x factor) the sum is a y^2 - 2 b y + cc (a = the squares of the residuals and valleys,
// b = the residuals times the pattern, cc = the squares of the pattern), taken at each scale's y
// without a division. A margin far above the rounding of the exact sums, of these y and of this
// form keeps the answer on the side of the exact sums: when it says yes, the exact sums of every
// scale reach the bound by the last isotope, where the fit gives up on the candidate (or sooner).
__attribute__((always_inline)) inline bool WalkFit::everyScaleSpent(const std::array<double, kScaleSteps>& ys,
                                                                    double a, double b, double cc) const {
    if (!(std::isfinite(a) && std::isfinite(b) && std::isfinite(cc)))
        return false;
    const double size = (a * ys[0] + 2.0 * std::fabs(b)) * ys[0] + cc;
    const double reach = bound_ + 1e-12 * (size + bound_);
    // The scale that fell short last time is tried first: it mostly does again.
    const std::size_t first = work_.shortScale;
    if (!((a * ys[first] - 2.0 * b) * ys[first] + cc >= reach))
        return false;
    for (std::size_t k = 0; k < ys.size(); ++k)
        if (!((a * ys[k] - 2.0 * b) * ys[k] + cc >= reach)) {
            work_.shortScale = k;
            return false;
        }
    return true;
}

// The quick test over the isotopes the fit takes, the most abundant first (the sums do not
// depend on the order), each kept for the fit: true when the candidate is given up, its lowest
// isotopes too weak for a low mass or every scale's sum of squares spent.
__attribute__((always_inline)) inline bool WalkFit::spentEarly(const PlacedCandidate& p, double scale0) {
    CandidateWork& work = work_;
    const double perScale = 1.0 / scale0;
    std::array<double, kScaleSteps> ys{};
    for (int k = 0; k < kScaleSteps; ++k)
        ys[static_cast<std::size_t>(k)] = perScale * perFactor_[static_cast<std::size_t>(k)];
    work.isotopes.resize(static_cast<std::size_t>(last_) + 1);
    const double u = s_.at(cluster_fit::nearestUpWithin(p.at(p.c - isotopeStep_))) - baseline_;
    double a = u * u;
    double b = 0.0;
    double cc = 0.0;
    for (int i : work.byAbundance) {
        const double t = theory_[static_cast<std::size_t>(i)];
        if (!(t >= cut_ * maxTheo_))
            continue;
        const Isotope at = isotopeAt(p, i);
        work.isotopes[static_cast<std::size_t>(i)] = at;
        if (i <= 1 && p.mass < 1500.0 && at.o / (2.0 * noise_) < 1.5)
            return true;
        a += at.o * at.o + at.valley * at.valley;
        b += t * at.o;
        cc += t * t;
        if (everyScaleSpent(ys, a, b, cc))
            return true;
    }
    return false;
}

// The sums of the fit at every scale over the pattern's terms at or above the cut-off (the
// isotopes the quick test kept, or read here); false when the candidate is given up: its lowest
// isotopes too weak for a low mass, every scale's sums already at the bound (they only grow, so
// every scale's fit stays at or below what the bound allows), or no term taken.
__attribute__((always_inline)) inline bool WalkFit::scaleSums(const PlacedCandidate& p, double scale0,
                                                              bool quadratic, ScaleSums& sums) const {
    {
        const double u = s_.at(cluster_fit::nearestUpWithin(p.at(p.c - isotopeStep_))) - baseline_;
        for (int k = 0; k < kScaleSteps; ++k) {
            const double r = u / (scale0 * scaleFactor(k));
            sums.below[static_cast<std::size_t>(k)] = r * r;
        }
    }
    for (int i = 0; i <= last_; ++i) {
        const double t = theory_[static_cast<std::size_t>(i)];
        if (!(t >= cut_ * maxTheo_))
            continue;
        const Isotope at = quadratic ? work_.isotopes[static_cast<std::size_t>(i)] : isotopeAt(p, i);
        const double o = at.o;
        if (i <= 1 && p.mass < 1500.0 && o / (2.0 * noise_) < 1.5)
            return false;
        const double valley = at.valley;
        bool spent = t2Full_ > 0.0;
        for (int k = 0; k < kScaleSteps; ++k) {
            const std::size_t sk = static_cast<std::size_t>(k);
            const double f = scaleFactor(k);
            const double r = t - o / (scale0 * f);
            sums.dsum[sk] += r * r;
            const double v = valley / (scale0 * f);
            sums.valleys[sk] += v * v;
            sums.hmax[sk] = std::max(sums.hmax[sk], f * scale0 * t);
            spent = spent && sums.dsum[sk] + (sums.valleys[sk] + sums.below[sk]) >= bound_;
        }
        sums.t2 += t * t;
        ++sums.count;
        if (spent)
            return false;
    }
    return sums.count != 0;
}

// The best figure of merit over the scales whose tallest peak lies above the threshold, and that
// scale.
__attribute__((always_inline)) inline double WalkFit::bestFigureOfMerit(const ScaleSums& sums, double scale0,
                                                                        double& bestScale) const {
    const int weight = 2 * sums.count + 1;
    double best = 0.0;
    for (int k = 0; k < kScaleSteps; ++k) {
        const std::size_t sk = static_cast<std::size_t>(k);
        const double fit = weight / (sums.dsum[sk] + (sums.valleys[sk] + sums.below[sk]));
        if (sums.hmax[sk] / (2.0 * noise_) > threshold_ && fit > best) {
            best = fit;
            bestScale = scaleFactor(k) * scale0;
        }
    }
    return best - weight / sums.t2;
}

// The S/N gate: whether the pattern's highest S/N over its isotopes' points is above the
// threshold.
__attribute__((always_inline)) inline bool WalkFit::signalToNoiseReached(double c) const {
    float bestSn = -INFINITY;
    for (int j = 0; j <= last_; ++j) {
        const float at = static_cast<float>(c + isotopeOffset_[static_cast<std::size_t>(j)]);
        const float sn = static_cast<float>((s_.at(nearest(point(at))) - baseline_) / (2.0 * noise_));
        bestSn = std::max(bestSn, sn);
    }
    return bestSn > threshold_;
}

// The points of the wanted candidates' m/z and of the ends of their spans, all converted at once
// (each conversion gives the same point whatever it is converted with).
void WalkFit::convertWanted() {
    CandidateWork& work = work_;
    const std::size_t count = work.wanted.size();
    work.packedMz.resize(2 * count);
    work.packedPoints.resize(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        work.packedMz[i] = work.mz[work.wanted[i]];
        work.packedMz[count + i] = work.mz[work.wanted[i]] + span_;
    }
    One_mass_topt_array(work.packedMz.data(), work.packedPoints.data(), static_cast<int>(2 * count),
                        ctx_.record);
    for (std::size_t i = 0; i < count; ++i) {
        work.points[work.wanted[i]] = work.packedPoints[i];
        work.lastPoints[work.wanted[i]] = work.packedPoints[count + i];
    }
}

std::size_t WalkFit::nextChunk(double& c) {
    CandidateWork& work = work_;
    work.mz.resize(kCandidateChunk);
    work.points.resize(kCandidateChunk);
    work.lastPoints.resize(kCandidateChunk);
    std::size_t size = 0;
    for (; c < endMz_ && size < kCandidateChunk;
         c = cluster_fit::nextCandidate(c, static_cast<double>(step_), endMz_)) {
        work.mz[size] = c;
        ++size;
    }
    return size;
}

// Every candidate of the chunk, converted and fitted.
bool WalkFit::fitWholeChunk(std::size_t size) {
    CandidateWork& work = work_;
    work.wanted.resize(size);
    for (std::size_t k = 0; k < size; ++k)
        work.wanted[k] = k;
    convertWanted();
    for (std::size_t k = 0; k < size; ++k)
        if (candidate(k))
            return true;
    return false;
}

// The chunk in blocks of kCandidateBlock candidates from the first, each tested together with
// the first candidate of the next block (the last block with the chunk's last candidate): a
// block whose tested candidates the gate would all pass over is left out. Only the tested
// candidates are converted first; the others only in the blocks left to fit. Block a spans a ..
// min(a + block, size - 1); the chunk's last candidate ends the last. The blocks are tested in
// groups of kBlockGroup first, each group as one block: the blocks of a group left out as a whole
// are not tested one by one.
bool WalkFit::fitChunkInBlocks(std::size_t size) {
    CandidateWork& work = work_;
    const std::size_t block = static_cast<std::size_t>(kCandidateBlock);
    const std::size_t group = block * static_cast<std::size_t>(kBlockGroup);
    auto blockEnd = [&](std::size_t a) { return std::min(a + block, size - 1); };
    auto groupEnd = [&](std::size_t g) { return std::min(g + group, size - 1); };
    work.wanted.clear();
    for (std::size_t a = 0; a < size; a += group)
        work.wanted.push_back(a);
    if ((size - 1) % group != 0)
        work.wanted.push_back(size - 1);
    convertWanted();
    work.liveGroups.clear();
    work.wanted.clear();
    for (std::size_t g = 0; g + 1 < size; g += group) {
        const std::size_t ge = groupEnd(g);
        if (ge - g > block && blockUnreachable(g, ge))
            continue;
        work.liveGroups.push_back(g);
        for (std::size_t a = g + block; a < ge; a += block)
            work.wanted.push_back(a);
    }
    convertWanted();
    work.liveBlocks.clear();
    work.wanted.clear();
    for (std::size_t g : work.liveGroups) {
        const std::size_t ge = groupEnd(g);
        for (std::size_t a = g; a < ge; a += block) {
            const std::size_t e = blockEnd(a);
            if (blockUnreachable(a, e))
                continue;
            work.liveBlocks.push_back(a);
            for (std::size_t k = a + 1; k < e; ++k)
                work.wanted.push_back(k);
        }
    }
    convertWanted();
    for (std::size_t a : work.liveBlocks) {
        const std::size_t e = blockEnd(a);
        const std::size_t b = e == size - 1 ? size : e;
        for (std::size_t k = a; k < b; ++k)
            if (candidate(k))
                return true;
    }
    return false;
}

// The candidates, in order, a chunk at a time, with the points of their m/z and of the end of
// their span. Without the threshold gate every candidate is fitted; with it, the chunk goes in
// blocks.
bool WalkFit::fitCandidates() {
    double c = startMz_;
    while (c < endMz_) {
        const std::size_t size = nextChunk(c);
        const bool reached = !blocks_ || size <= static_cast<std::size_t>(kCandidateBlock)
                                 ? fitWholeChunk(size)
                                 : fitChunkInBlocks(size);
        if (reached)
            return true;
    }
    return false;
}

} // namespace

bool walkMatch(const FitContext& ctx, int charge, double startMz, double endMz, double baseMz, int n,
               const IsotopeDistribution& d, double* out, double target, std::uint64_t pattern) {
    const bool screen = target > 0.0;
    if (!screen)
        for (int i = 0; i < n; ++i)
            out[i] = 0.0;
    if (charge < 1 || n < 1 || std::isinf(target))
        return false;
    if (!orderPattern(d, pattern, ctx.theory, ctx.candidates))
        return false;
    WalkFit fit(ctx, charge, startMz, endMz, baseMz, n, out, target);
    return fit.fitCandidates();
}

} // namespace thrash_fit
