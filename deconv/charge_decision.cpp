/*
 * Assigns charges to peaks of a trace whose m/z falls with the index, by comparing the abundances
 * at the positions a candidate charge predicts with a threshold T. chargeAndMass runs the whole
 * path on one trace: tallest point, window, threshold, peak bounds and noise, charge, then status.
 * The resolved and mixed decisions share decideCharge, which bounds the candidates by the spacing
 * to a neighbour; determine_high_charge bounds them by mass instead. Scores are sums of ln(v / T),
 * so T has to be above 0 for them to be finite. No state is kept between calls, and the claim mask
 * is read but not changed.
 */
#include "deconv/charge_decision.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/os/c_locale.h"

namespace {

// The bound trunc(1 / spacing + 2) of the charges scored; 0 for no neighbour. A spacing of 0
// or less (the search ran back into the peak) gives no neighbour either.
int chargeBound(double spacing) {
    // Written as a negated comparison so that a spacing that is not a number is turned away too.
    if (!(spacing > 0.0))
        return 0;
    // The 2 leaves room for apexes that sit on sampled points: a spacing of 0.34 gives 2.94 + 2 =
    // 4.94, so charges 1 to 4 are scored and 3 is among them.
    const double bound = 1.0 / spacing + 2.0;
    // The limit comes before the cast because converting a double beyond the int range is
    // undefined.
    return bound > 1.0e6 ? 1000000 : static_cast<int>(bound);
}

// The neighbour bounds and the best-scoring charge of determine_low_charge, with the score
// of each charge given by `score`. `level` is what a neighbour's first point must exceed.
template <class Score> int decideCharge(const ClusterTrace& t, int c, double T, double level, Score score) {
    if (T > t.y[c])
        return -1;
    int L = 0;
    int R = 0;
    // The valleys L and R mark off the peak's own points, so that its flanks are not taken for a
    // neighbour.
    find_peak(t.n, t.y, c, kPeakSearchRange, kPeakSearchWidth, L, R, static_cast<float>(T));

    int zL = 0;
    // Walks towards higher m/z. The first point above the level settles this side, whether or not
    // its apex counts.
    for (int j = L - 1; j >= 1 && t.x[j] - t.x[L] < 1.1; --j) {
        if (t.y[j] > level) {
            // The points passed on the way here were at or below the level, so the climb back to
            // the right can get somewhere only from j = L - 1. It may then end inside L..R, which
            // is the peak itself and gives no bound.
            const int apex = peakApex(t, j, 15, j - 1);
            if (apex < L || apex > R)
                zL = chargeBound(t.x[apex] - t.x[c]);
            break;
        }
    }
    int zR = 0;
    for (int j = R + 1; j < t.n && t.x[R] - t.x[j] < 1.1; ++j) {
        if (t.y[j] > level) {
            // The apex search starts one point further; past the last point there is none.
            if (j + 1 < t.n) {
                const int apex = peakApex(t, j + 1, 15, j);
                if (apex < L || apex > R)
                    zR = chargeBound(t.x[c] - t.x[apex]);
            }
            break;
        }
    }
    // The wider bound wins: one close neighbour is enough to admit the higher charges, and the
    // scores choose among them.
    const int zmax = std::max(zL, zR);
    if (zmax == 0)
        return -1;
    const int zcap = std::min(zmax, kMaxResolvedCharge);
    if (zcap <= 0)
        return 0;
    double best = -100.0;
    int bestZ = 0;
    for (int z = 1; z <= zcap; ++z) {
        const double s = score(z);
        // The strict comparison keeps the lowest charge on equal scores and passes over a score
        // that is not a number.
        if (s > best) {
            best = s;
            bestZ = z;
        }
    }
    return best > 0.0 ? bestZ : 0;
}

} // namespace

int peakApex(const ClusterTrace& t, int q, int right, int leftFrom) {
    const float ref = t.y[q];
    int apex = q;
    // Each value is compared with the starting one, not with the one before, so the climb crosses
    // dips: 5, 8, 6, 9, 4 from q on ends at the 9, and the 4 stops it.
    for (int k = q + 1; k <= q + right && k < t.n; ++k) {
        if (!(t.y[k] > ref))
            break;
        if (t.y[k] > t.y[apex])
            apex = k;
    }
    // The apex found on the right carries over, so a point on the left has to be strictly higher
    // to replace it.
    for (int k = leftFrom, steps = 0; k >= 0 && steps < 16; --k, ++steps) {
        if (!(t.y[k] > ref))
            break;
        if (t.y[k] > t.y[apex])
            apex = k;
    }
    return apex;
}

bool isMzTrace(int n, const double* x) {
    if (n < 1 || x == nullptr)
        return false;
    // Equal neighbours are refused as well, because the interpolations divide by the difference of
    // adjacent m/z values.
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(x[i]) || (i > 0 && !(x[i] < x[i - 1])))
            return false;
    return true;
}

int mzTraceStart(int n, const double* x) {
    if (n < 1 || x == nullptr || !std::isfinite(x[n - 1]))
        return std::max(n, 0);
    int s = n - 1;
    // Walks back from the end, so the m/z values infinity, 900, 800 give 1.
    while (s > 0 && std::isfinite(x[s - 1]) && x[s - 1] > x[s])
        --s;
    return s;
}

// A valley that is not below h is noted but does not end its side. Later valleys replace it, so
// without one below h the bound is the outermost valley found, or the end of the trace if the
// search gets there.
void find_peak(int n, const float* y, int c, int range, int w, int& L, int& R, float h) {
    L = c - range;
    R = c + range;
    if (range <= 0)
        return;
    const int half = static_cast<int>((w - 1) * 0.5 + 0.51);

    for (int i = c; i >= c - range + 1; --i) {
        // y[i - w] would lie before the first point.
        if (i < w) {
            L = 0;
            break;
        }
        if (w < 1)
            continue;
        double further = 0.0; // y[i-w] .. y[i-1]
        double nearer = 0.0;  // y[i-w+1] .. y[i]
        for (int k = 0; k < w; ++k) {
            further += y[i - w + k];
            nearer += y[i - w + 1 + k];
        }
        // The two sums share all but their end points, so this asks whether y[i - w] exceeds y[i].
        // With w = 2 and the values 6, 2, 3 up to i, the sums are 8 and 5, and the 2 becomes the
        // valley.
        if (further > nearer && (c + half) - i >= w - 1) {
            int m = i;
            for (int k = i - 1; k >= i - w; --k)
                if (y[k] < y[m])
                    m = k;
            L = m;
            if (y[L] < h)
                break;
        }
    }

    for (int i = c; i <= c + range - 1; ++i) {
        // y[i + w] would lie past the last point.
        if (i >= n - w) {
            R = n - 1;
            break;
        }
        if (w < 1)
            continue;
        if (y[i + w] > y[i + w - 1] && i - c >= (w - 1) - half) {
            int m = i;
            for (int k = i + 1; k <= i + w; ++k)
                if (y[k] < y[m])
                    m = k;
            R = m;
            if (y[R] < h)
                break;
        }
    }
}

double auto_find_threshold(int n, const float* y, int lo, int hi, double& mean, double& sd) {
    std::vector<char> masked(static_cast<std::size_t>(hi - lo + 1), 0);
    float max = 0.0f;
    int idx = 0;
    for (int i = lo; i <= hi; ++i)
        if (y[i] > max) {
            max = y[i];
            idx = i;
        }

    int L = 0;
    int R = 0;
    // With the peak's own height as the level, the first valley lower than the top ends each side,
    // so these are the nearest valleys.
    find_peak(n, y, idx, kPeakSearchRange, kPeakSearchWidth, L, R, max);
    double base = 0.0;
    // A side that ran to the end of the trace has no valley and is left out when the other side
    // has one.
    if (L != 0 && R != n - 1)
        base = (static_cast<double>(y[L]) + y[R]) * 0.5;
    else if (L != 0 && R == n - 1)
        base = y[L];
    else if (L == 0 && R != 0)
        base = y[R];

    // A starting value only: it lets the loop begin whenever some point is above 0, and the first
    // pass replaces it.
    mean = max / 3.0;
    sd = 0.0;
    if (max - mean > 0.0) {
        do {
            find_peak(n, y, idx, kPeakSearchRange, kPeakSearchWidth, L, R, max);
            // find_peak searches the whole trace, so its bounds are cut to the window before they
            // index the mask. The tallest point itself is masked in each pass, so the loop ends.
            for (int i = std::max(L, lo); i <= std::min(R, hi); ++i)
                masked[static_cast<std::size_t>(i - lo)] = 1;
            max = 0.0f;
            bool found = false;
            double sum = 0.0;
            int count = 0;
            for (int i = lo; i <= hi; ++i) {
                if (masked[static_cast<std::size_t>(i - lo)])
                    continue;
                sum += y[i];
                ++count;
                if (y[i] > max) {
                    max = y[i];
                    idx = i;
                    found = true;
                }
            }
            // The peaks filled the whole window; max is 0 here, and the base level alone gives the
            // threshold.
            if (count == 0) {
                mean = 0.0;
                sd = 0.0;
                break;
            }
            mean = sum / count;
            double squares = 0.0;
            for (int i = lo; i <= hi; ++i)
                if (!masked[static_cast<std::size_t>(i - lo)])
                    squares += (y[i] - mean) * (y[i] - mean);
            sd = std::sqrt(squares / count);
            // No point above 0 is left to take away: taking the same peak again would change
            // nothing, so the estimate stands.
            if (!found)
                break;
        } while (max - mean > 3.0 * sd);
    }
    return std::max(static_cast<double>(max), base);
}

double score_low_charge(const ClusterTrace& t, int c, int z, double T, int mode) {
    const double* x = t.x;
    const float* y = t.y;
    const int n = t.n;
    double score = 0.0;

    int k = 1;
    // For charge 2 at m/z 500 the positions are 499.498325, 498.99665 and so on.
    double target = x[c] - kIsotopeSpacing / z;
    int i = c;
    // The last point being at or below the target keeps the inner walk inside the trace, and a
    // target below x[c] makes it advance at least once, so i - 1 is valid.
    while (x[n - 1] <= target) {
        while (x[i] > target)
            ++i;
        double v = y[i] + (static_cast<double>(y[i - 1]) - y[i]) * (target - x[i]) / (x[i - 1] - x[i]);
        // Half of T fails the next test, so a claimed position ends this side.
        if (mode == 0 && (t.claimed(i) || t.claimed(i - 1)))
            v = T * 0.5;
        if (v <= T)
            break;
        // Each term is positive: with T = 10, values of 20 and 15 add 0.693 + 0.405. Too low a
        // charge skips peaks and collects fewer terms; too high a one tends to stop in the first
        // gap.
        score += std::log(v / T);
        ++k;
        target = x[c] - k * kIsotopeSpacing / z;
    }

    k = 1;
    target = x[c] + kIsotopeSpacing / z;
    int m = c;
    while (target <= x[0]) {
        while (m > 0 && x[m] < target)
            --m;
        if (m + 1 >= n)
            break;
        double v =
            y[m + 1] + (static_cast<double>(y[m]) - y[m + 1]) * (target - x[m + 1]) / (x[m] - x[m + 1]);
        if (mode == 0 && (t.claimed(m) || t.claimed(m + 1)))
            v = T * 0.5;
        if (v <= T)
            break;
        score += std::log(v / T);
        ++k;
        target = x[c] + k * kIsotopeSpacing / z;
    }
    return score;
}

int determine_low_charge(const ClusterTrace& t, int c, double T, int mode) {
    // The mask reaches only the score: claimed points still serve as neighbours when the charges
    // are bounded.
    return decideCharge(t, c, T, static_cast<float>(T),
                        [&](int z) { return score_low_charge(t, c, z, T, mode); });
}

double get_max_height(const ClusterTrace& t, int i, float Tf, double ppm) {
    const double tol = ppm / 1000000.0 * t.x[i];
    // A claimed point starts at T, which adds about ln 1 = 0 to the score, so it counts neither
    // for nor against the charge.
    double result = t.claimed(i) ? Tf : t.y[i];
    for (int k = i + 1; k < t.n && t.x[k] > t.x[i] - tol; ++k)
        if (!t.claimed(k) && t.y[k] > result)
            result = t.y[k];
    for (int k = i - 1; k >= 0 && t.x[k] < t.x[i] + tol; --k)
        if (!t.claimed(k) && t.y[k] > result)
            result = t.y[k];
    return result;
}

double score_high_charge(const ClusterTrace& t, int c, int z, double T, double ppm) {
    const double* x = t.x;
    const int n = t.n;
    const float Tf = static_cast<float>(T);
    // The neutral mass z (x[c] - H) stays fixed while j changes: for z = 10 at m/z 1000, j = 9
    // lies near 1110.9992 and j = 11 near 909.1825.
    auto at = [&](int j) { return (z * x[c] - (z - j) * kProtonMass) / j; };
    double score = 0.0;

    int i = c;
    // A positive start means that one missing state directly beside the peak is charged but does
    // not end the side.
    double prev = 0.1;
    for (int j = z - 1; j >= 1; --j) {
        const double target = at(j);
        if (x[0] <= target)
            break;
        while (i > 0 && x[i] < target)
            --i;
        const double h = get_max_height(t, i, Tf, ppm);
        if (h < T && prev < 0.0) {
            // Gives back the cost of the first of two misses: with T = 10, heights of 5 and 4 add
            // -0.693 and then restore it. A single gap followed by a state that is present keeps
            // its cost.
            score -= prev;
            break;
        }
        prev = std::log(h / T);
        score += prev;
    }

    i = c;
    prev = 0.1;
    int last = -1;
    for (int j = z + 1;; ++j) {
        const double target = at(j);
        if (target <= x[n - 1])
            break;
        while (i < n - 1 && x[i] > target)
            ++i;
        // The charge states crowd towards the proton mass: once two of them fall on the same
        // point the trace has nothing more to tell (and below the proton mass there would be
        // no end).
        if (i == last)
            break;
        last = i;
        const double h = get_max_height(t, i, Tf, ppm);
        if (h < T && prev < 0.0) {
            score -= prev;
            break;
        }
        prev = std::log(h / T);
        score += prev;
    }
    return score;
}

int determine_mixed_charge(const ClusterTrace& t, int c, double T, double ppm) {
    return decideCharge(t, c, T, T, [&](int z) {
        // The penalties of the unresolved score can pull a good resolved score down to 0 or below,
        // and the answer is then 0.
        return score_low_charge(t, c, z, T, 0) + score_high_charge(t, c, z, T, ppm);
    });
}

int determine_high_charge(const ClusterTrace& t, int c, double T, double upperMassLimitKDa, double ppm) {
    if (T > t.y[c])
        return -1;
    // The mass is about charge times m/z, so 50 kDa at m/z 1000 gives 51 charges to try. No
    // neighbour is needed here.
    const double bound = upperMassLimitKDa * 1000.0 / t.x[c] + 1.0;
    const int zmax = bound > 1.0e6 ? 1000000 : static_cast<int>(bound);
    if (zmax <= 0)
        return 0;
    double best = -100.0;
    int bestZ = 0;
    for (int z = 1; z <= zmax; ++z) {
        const double s = score_high_charge(t, c, z, T, ppm);
        if (s > best) {
            best = s;
            bestZ = z;
        }
    }
    return best > 0.0 ? bestZ : 0;
}

void chargeWindow(const ClusterTrace& t, int p, int& lo, int& hi) {
    hi = t.n - 1;
    for (int i = p + 1; i < t.n; ++i)
        if (t.x[i] <= t.x[p] - 4.0) {
            hi = i - 1;
            break;
        }
    lo = 0;
    for (int i = p - 1; i >= 0; --i)
        if (t.x[i] >= t.x[p] + 4.0) {
            lo = i;
            break;
        }
}

RangeNoise noiseAround(const float* y, int lo, int hi, int L, int R) {
    std::vector<float> rest;
    for (int i = lo; i <= hi; ++i)
        if (i < L || i > R)
            rest.push_back(y[i]);
    return rangeNoise(rest.data(), static_cast<int>(rest.size()));
}

double traceAt(const ClusterTrace& t, double target) {
    // A target that is not a number fails both comparisons and ends here as well.
    if (t.n < 2 || !(target <= t.x[0] && target >= t.x[t.n - 1]))
        return std::numeric_limits<double>::quiet_NaN();
    // The first point at or below the target (m/z falls with the index).
    const double* at = std::lower_bound(t.x, t.x + t.n, target, [](double x, double v) { return x > v; });
    // A target equal to x[0] finds index 0, which has no point before it; index 1 interpolates to
    // y[0] instead.
    const int i = std::max(static_cast<int>(at - t.x), 1);
    return t.y[i] + (static_cast<double>(t.y[i - 1]) - t.y[i]) * (target - t.x[i]) / (t.x[i - 1] - t.x[i]);
}

bool hasIsotopeAboveNoise(const ClusterTrace& t, int p, int z, const RangeNoise& noise) {
    if (z < 1)
        return false;
    // One side is enough, since the tallest peak may be the first or last of its cluster.
    for (int side : {-1, 1}) {
        const double v = traceAt(t, t.x[p] + side * kIsotopeSpacing / z);
        if (noise.reaches(v, kIsotopeMinSignalToNoise))
            return true;
    }
    return false;
}

std::string clusterLabel(double mz, int z) {
    return os::formatC("%10.4f (%d+)", (mz - 1.0) * z, z);
}

ChargeMassResult chargeAndMass(int n, const double* x, const float* y, double significanceMultiple) {
    ChargeMassResult r;
    if (n < 1)
        return r;
    // No mask is passed, so claimed() is false for every point.
    const ClusterTrace trace{n, x, y, nullptr};
    int p = 0;
    for (int i = 1; i < n; ++i)
        if (y[i] > y[p])
            p = i;
    r.peak = p;
    r.top = 0.95 * y[p];
    int lo = 0;
    int hi = 0;
    chargeWindow(trace, p, lo, hi);
    r.threshold = auto_find_threshold(n, y, lo, hi, r.mean, r.sd);
    int L = 0;
    int R = 0;
    find_peak(n, y, p, kPeakSearchRange, kPeakSearchWidth, L, R, static_cast<float>(r.threshold));
    r.noise = noiseAround(y, lo, hi, L, R);
    r.charge = determine_low_charge(trace, p, r.threshold, 2);
    r.mass = (x[p] - 1.0) * r.charge;
    // Mass and label are filled in even for a charge of -1 or 0, where they mean nothing, so
    // status has to be read first.
    r.label = clusterLabel(x[p], r.charge);
    const double above = static_cast<double>(y[p]) - r.mean;
    // Being above the mean is asked for separately, because a deviation of 0 would let a point at
    // the mean pass the second test. The charge is checked before the isotope test, which needs
    // one of at least 1.
    if (!(above > 0.0) || !(above >= significanceMultiple * r.sd) ||
        !r.noise.reaches(y[p], kClusterMinSignalToNoise))
        r.status = ChargeMassStatus::NoCluster;
    else if (r.charge < 1)
        r.status = ChargeMassStatus::NoCharge;
    else if (!hasIsotopeAboveNoise(trace, p, r.charge, r.noise))
        r.status = ChargeMassStatus::NoCluster;
    else
        r.status = ChargeMassStatus::Answered;
    return r;
}
