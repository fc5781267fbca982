#include "platform/signal/inplace_fft.h"

#include "platform/os/atomic_file.h"
#include "platform/signal/fft.h"
#include "platform/signal/fft_planner.h"
#include "platform/threads/parallel_ranges.h"
#include "platform/threads/thread_pool.h"

#include <fftw3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <sstream>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace sig {
namespace {

// Every plan here is an in-place complex forward transform of n values (a real transform of
// length 2n runs on one of them).
struct PlanKey {
    int n;
    int threads;
    bool operator<(const PlanKey& o) const { return std::tie(n, threads) < std::tie(o.n, o.threads); }
};

// One plan, destroyed (under the planner lock) when its last user lets go: a plan that the
// cache drops or replaces while a transform is executing it lives until that transform ends.
struct PlanHolder {
    fftwf_plan plan = nullptr;
    explicit PlanHolder(fftwf_plan p) : plan(p) {}
    PlanHolder(const PlanHolder&) = delete;
    PlanHolder& operator=(const PlanHolder&) = delete;
    ~PlanHolder() {
        std::lock_guard lock(detail::plannerMutex());
        fftwf_destroy_plan(plan);
    }
};
using PlanHandle = std::shared_ptr<PlanHolder>;

struct Entry {
    PlanHandle handle;
    bool measured = false;  // made from measured wisdom, not estimated
    std::uint64_t used = 0; // when it was last asked for (a running count)
};

// FFTW wisdom files are text of a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxWisdomBytes = 16u << 20;

// Planning limit of a background measurement, seconds: FFTW keeps the best plan it found by
// then. It also bounds how long a new length's plan can wait for the planner meanwhile.
constexpr double kMeasureSeconds = 5.0;

// Plans are kept until their lengths add up to this many points (about 330 MB of plans at
// FFTW's usual 4 to 5 bytes a point); then the least recently used go first.
constexpr std::int64_t kCachedPointsBudget = std::int64_t{1} << 26;

// The length from which a measured plan is worth making in the background. Measuring pays for one-thread
// plans only: an estimated 8M-point plan runs in about 130 ms on one thread against 66 ms measured, while on
// every processor the estimated plan is as fast as a measured one (25 ms) and measuring would only hold the
// planner for many seconds.
constexpr int kMeasuredPlanLength = 1 << 16;

// The transform length from which the interactive transforms use several threads.
constexpr std::size_t kThreadedLength = std::size_t{1} << 18;

class PlanCache {
public:
    PlanCache() {
        // The platform's own plan cache ends its life with FFTW's cleanup, after which no
        // plan may be destroyed. Using it once makes it exist before this cache, so that it
        // is destroyed after this one.
        float probe[2] = {0.0f, 0.0f};
        fftComplexForward(probe, probe, 1);
    }
    ~PlanCache() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            jobs_.clear();
        }
        jobReady_.notify_all();
        if (measurer_.joinable()) {
            measurer_.join();
        }
        std::lock_guard lock(mutex_);
        plans_.clear();
    }
    PlanCache(const PlanCache&) = delete;
    PlanCache& operator=(const PlanCache&) = delete;

    // The in-place plan for this length and thread count; data is an aligned buffer of the
    // right size that already holds the input, which no planning here touches
    // (estimated plans never write to it, and a measured plan is only taken from wisdom).
    // Null when FFTW cannot make the plan.
    PlanHandle get(int n, int threads, float* data) {
        const PlanKey key{n, threads};
        {
            std::lock_guard lock(mutex_);
            if (auto it = plans_.find(key); it != plans_.end()) {
                it->second.used = ++clock_;
                return it->second.handle;
            }
        }
        bool measured = false;
        fftwf_plan plan = nullptr;
        {
            std::lock_guard planner(detail::plannerMutex());
            fftwf_plan_with_nthreads(threads);
            if (wisdomLoaded_) {
                fftwf_set_timelimit(kMeasureSeconds);
                plan = makePlan(n, data, FFTW_MEASURE | FFTW_WISDOM_ONLY);
                fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
                measured = plan != nullptr;
            }
            if (!plan) {
                plan = makePlan(n, data, FFTW_ESTIMATE);
            }
        }
        if (!plan) {
            return nullptr;
        }
        PlanHandle handle;
        try {
            handle = std::make_shared<PlanHolder>(plan);
        } catch (const std::bad_alloc&) {
            std::lock_guard planner(detail::plannerMutex());
            fftwf_destroy_plan(plan);
            return nullptr;
        }
        std::lock_guard lock(mutex_);
        try {
            plans_[key] = Entry{handle, measured, ++clock_};
            trimToBudget();
            if (!measured && threads == 1 && !wisdomPath_.empty() && n >= kMeasuredPlanLength) {
                queueMeasurement(key);
            }
        } catch (const std::bad_alloc&) {
            // The transform still runs; the plan is simply not kept.
        }
        return handle;
    }

    bool useWisdomFile(const std::string& path) {
        std::string text;
        const bool read = readWisdomText(path, text);
        bool imported = false;
        if (read) {
            std::lock_guard planner(detail::plannerMutex());
            imported = fftwf_import_wisdom_from_string(text.c_str()) != 0;
        }
        std::lock_guard lock(mutex_);
        wisdomPath_ = path;
        wisdomLoaded_ = wisdomLoaded_ || imported;
        return imported;
    }

    void release(std::size_t fromLength) {
        std::lock_guard lock(mutex_);
        for (auto it = plans_.begin(); it != plans_.end();) {
            it = static_cast<std::size_t>(it->first.n) >= fromLength ? plans_.erase(it) : std::next(it);
        }
    }

    void waitForMeasurements() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return jobs_.empty() && !measuring_; });
    }

    std::size_t size() {
        std::lock_guard lock(mutex_);
        return plans_.size();
    }

    bool hasMeasured(int n, int threads) {
        std::lock_guard lock(mutex_);
        const auto it = plans_.find(PlanKey{n, threads});
        return it != plans_.end() && it->second.measured;
    }

private:
    static fftwf_plan makePlan(int n, float* data, unsigned flags) {
        auto* cplx = reinterpret_cast<fftwf_complex*>(data);
        return fftwf_plan_dft_1d(n, cplx, cplx, FFTW_FORWARD, flags);
    }

    static bool readWisdomText(const std::string& path, std::string& text) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            return false;
        }
        std::ostringstream buffer;
        buffer << in.rdbuf();
        if (!in.good() && !in.eof()) {
            return false;
        }
        text = buffer.str();
        return !text.empty() && text.size() <= kMaxWisdomBytes;
    }

    // With mutex_ held: drops the least recently used plans until the cached lengths fit
    // the budget; the newest plan always stays.
    void trimToBudget() {
        for (;;) {
            std::int64_t points = 0;
            auto oldest = plans_.end();
            for (auto it = plans_.begin(); it != plans_.end(); ++it) {
                points += it->first.n;
                if (it->second.used != clock_ &&
                    (oldest == plans_.end() || it->second.used < oldest->second.used)) {
                    oldest = it;
                }
            }
            if (points <= kCachedPointsBudget || oldest == plans_.end()) {
                return;
            }
            plans_.erase(oldest);
        }
    }

    // With mutex_ held.
    void queueMeasurement(const PlanKey& key) {
        if (std::find_if(jobs_.begin(), jobs_.end(),
                         [&](const PlanKey& k) { return !(k < key) && !(key < k); }) != jobs_.end()) {
            return;
        }
        jobs_.push_back(key);
        if (!measurer_.joinable()) {
            measurer_ = std::thread([this] { measureLoop(); });
        }
        jobReady_.notify_one();
    }

    // The background planner: makes a measured plan for each queued size on scratch memory
    // of its own (measuring overwrites its arrays), puts it in place of the estimated one
    // and saves the wisdom, so that this and every later session plans that size at once.
    void measureLoop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            jobReady_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) {
                measuring_ = false;
                idle_.notify_all();
                return;
            }
            const PlanKey key = jobs_.front();
            jobs_.pop_front();
            measuring_ = true;
            const std::string path = wisdomPath_;
            lock.unlock();
            PlanHandle handle = measure(key);
            std::string wisdom;
            if (handle) {
                std::lock_guard planner(detail::plannerMutex());
                if (char* text = fftwf_export_wisdom_to_string()) {
                    wisdom = text;
                    fftwf_free(text);
                }
            }
            if (!wisdom.empty() && !path.empty()) {
                (void)os::writeFileAtomically(path, wisdom);
            }
            lock.lock();
            if (handle) {
                wisdomLoaded_ = true;
                if (auto it = plans_.find(key); it != plans_.end()) {
                    it->second.handle = handle;
                    it->second.measured = true;
                }
            }
            measuring_ = false;
            if (jobs_.empty()) {
                idle_.notify_all();
            }
        }
    }

    static PlanHandle measure(const PlanKey& key) {
        const std::size_t floats = static_cast<std::size_t>(key.n) * 2;
        AlignedFloats scratch = allocateAlignedFloats(floats);
        if (!scratch) {
            return nullptr;
        }
        fftwf_plan plan = nullptr;
        {
            std::lock_guard planner(detail::plannerMutex());
            fftwf_plan_with_nthreads(key.threads);
            fftwf_set_timelimit(kMeasureSeconds);
            plan = makePlan(key.n, scratch.get(), FFTW_MEASURE);
            fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
        }
        if (!plan) {
            return nullptr;
        }
        try {
            return std::make_shared<PlanHolder>(plan);
        } catch (const std::bad_alloc&) {
            std::lock_guard planner(detail::plannerMutex());
            fftwf_destroy_plan(plan);
            return nullptr;
        }
    }

    std::mutex mutex_;
    std::map<PlanKey, Entry> plans_;
    std::uint64_t clock_ = 0;
    std::string wisdomPath_;
    bool wisdomLoaded_ = false;
    std::deque<PlanKey> jobs_;
    bool measuring_ = false;
    bool stopping_ = false;
    std::condition_variable jobReady_;
    std::condition_variable idle_;
    std::thread measurer_;
};

PlanCache& planCache() {
    static PlanCache cache;
    return cache;
}

int clampThreads(int threads) {
    return std::clamp(threads, 1, 64);
}

// Terms k in [first, last) (1 <= k, and k <= m/2) of the real spectrum, with their mirror
// terms m - k, from the complex transform Z of length m = n/2 held in data. With
// E = (Z_k + conj Z_(m-k)) / 2, O = (Z_k - conj Z_(m-k)) / 2 and w = exp(-2 pi i k / n):
//   X_k = E - i w O,   X_(m-k) = conj(E) + i conj(w) conj(O) (the same with k and m - k
// exchanged). Each pair is read before either of its terms is written, so the pass works in
// place. The twiddle w advances by a rotation in double precision and is recomputed exactly
// every 256 terms, far below single-precision rounding.
void splitRange(float* data, std::size_t n, std::size_t first, std::size_t last) {
    const std::size_t m = n / 2;
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(n);
    const double stepRe = std::cos(angle), stepIm = std::sin(angle);
    double wr = 0.0, wi = 0.0;
    for (std::size_t k = first; k < last; ++k) {
        if (k == first || (k - first) % 256 == 0) {
            wr = std::cos(angle * static_cast<double>(k));
            wi = std::sin(angle * static_cast<double>(k));
        }
        const std::size_t j = m - k;
        const double ar = data[2 * k], ai = data[2 * k + 1];
        const double br = data[2 * j], bi = data[2 * j + 1];
        const double er = 0.5 * (ar + br), ei = 0.5 * (ai - bi);
        const double orr = 0.5 * (ar - br), oi = 0.5 * (ai + bi);
        // t = -i w O
        const double tr = wr * oi + wi * orr;
        const double ti = -(wr * orr - wi * oi);
        data[2 * k] = static_cast<float>(er + tr);
        data[2 * k + 1] = static_cast<float>(ei + ti);
        if (j != k) {
            data[2 * j] = static_cast<float>(er - tr);
            data[2 * j + 1] = static_cast<float>(ti - ei);
        }
        const double nr = wr * stepRe - wi * stepIm;
        wi = wr * stepIm + wi * stepRe;
        wr = nr;
    }
}

// Turns the complex transform of length n/2 in data into the real spectrum of length n:
// pairs (R_k, I_k) for k = 0 .. n/2 in data[0 .. n + 2). Large spectra are split over at
// most as many threads of their own as the transform had.
void splitRealSpectrum(float* data, std::size_t n, int threads) {
    const std::size_t m = n / 2;
    const float z0r = data[0], z0i = data[1];
    data[0] = z0r + z0i;
    data[1] = 0.0f;
    data[n] = z0r - z0i;
    data[n + 1] = 0.0f;
    const std::size_t last = m / 2 + 1; // k = 1 .. m/2 covers every pair
    if (last <= 1) {
        return;
    }
    constexpr std::size_t kPartMinimum = std::size_t{1} << 16;
    thr::forEachRange(
        last - 1, kPartMinimum,
        [&](std::size_t first, std::size_t end) { splitRange(data, n, 1 + first, 1 + end); }, threads);
}

} // namespace

void AlignedFloatsFree::operator()(float* p) const noexcept {
    fftwf_free(p);
}

AlignedFloats allocateAlignedFloats(std::size_t count) {
    if (count == 0 || count > SIZE_MAX / sizeof(float)) {
        return AlignedFloats();
    }
    return AlignedFloats(static_cast<float*>(fftwf_malloc(count * sizeof(float))));
}

int fftThreadsFor(std::size_t n) {
    if (n < kThreadedLength) {
        return 1;
    }
    return clampThreads(thr::loopThreads());
}

bool realForwardInPlace(float* data, std::size_t n) {
    return realForwardInPlace(data, n, fftThreadsFor(n));
}

bool realForwardInPlace(float* data, std::size_t n, int threads) {
    if (!data || n < 2 || n % 2 != 0 || n > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    // The n real values, read as n/2 complex ones (even samples real, odd ones imaginary),
    // go through the complex transform of half the length; one pass then separates the
    // two interleaved spectra into the n/2 + 1 terms of the real one. FFTW's own
    // real-to-complex plans of millions of points take hundreds of milliseconds and about
    // four bytes a point to make; the half-length complex plan takes neither.
    const std::size_t half = n / 2;
    const int used = clampThreads(threads);
    const PlanHandle plan = planCache().get(static_cast<int>(half), used, data);
    if (!plan) {
        return false;
    }
    auto* cplx = reinterpret_cast<fftwf_complex*>(data);
    fftwf_execute_dft(plan->plan, cplx, cplx);
    splitRealSpectrum(data, n, used);
    return true;
}

bool complexForwardInPlace(float* data, std::size_t count) {
    return complexForwardInPlace(data, count, fftThreadsFor(count * 2));
}

bool complexForwardInPlace(float* data, std::size_t count, int threads) {
    if (!data || count == 0 || count > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    const PlanHandle plan = planCache().get(static_cast<int>(count), clampThreads(threads), data);
    if (!plan) {
        return false;
    }
    auto* cplx = reinterpret_cast<fftwf_complex*>(data);
    fftwf_execute_dft(plan->plan, cplx, cplx);
    return true;
}

bool useFftWisdomFile(const std::string& path) {
    return planCache().useWisdomFile(path);
}

void releaseFftPlans(std::size_t fromLength) {
    planCache().release(fromLength);
}

void waitForBackgroundFftPlans() {
    planCache().waitForMeasurements();
}

bool hasMeasuredFftPlan(bool complex, std::size_t n, int threads) {
    const std::size_t count = complex ? n : n / 2;
    return count <= static_cast<std::size_t>(INT_MAX) &&
           planCache().hasMeasured(static_cast<int>(count), clampThreads(threads));
}

std::size_t fftLengthFor(std::size_t n) {
    std::size_t length = 2;
    while (length < n) {
        if (length > static_cast<std::size_t>(INT_MAX) / 2) {
            return 0;
        }
        length *= 2;
    }
    return length;
}

} // namespace sig
