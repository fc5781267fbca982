#include "platform/signal/inplace_fft.h"

#include "platform/os/atomic_file.h"
#include "platform/os/launch.h"
#include "platform/os/memory.h"
#include "platform/os/regular_file.h"
#include "platform/signal/fft.h"
#include "platform/signal/fft_planner.h"
#include "platform/threads/parallel_ranges.h"
#include "platform/threads/thread_pool.h"

#include <fftw3.h>

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <set>
#include <system_error>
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

// The length from which a measured plan is worth making in the background. A measured plan does
// other arithmetic than the estimated plans of the same length on any thread count: the two agree
// within four single-precision units of the tallest term (under one unit measured at 2^16 to 2^22
// values), the one difference between machines and thread counts that the program allows, since
// measuring halves the one-thread time. Measuring pays for one-thread plans only: an estimated 8M-point plan
// runs in about 130 ms on one thread against 66 ms measured, while on every processor the estimated plan is
// as fast as a measured one (25 ms) and measuring would only hold the planner for many seconds.
constexpr int kMeasuredPlanLength = 1 << 16;

// Threads of a transform. FFTW's plans for a thread count that is a power of two do the same
// arithmetic as its one-thread plan for every power-of-two length: the threads share the same
// loops, only the parts differ (checked for lengths of 2^17 to 2^24 values and 1 to 64 threads).
// Other thread counts, and other lengths, may take other factorisations, whose results differ
// in the last bits. So a transform runs on a power of two of threads, and on one thread for a
// length that is not a power of two: the same spectrum on every machine.
//
// How many: a complex transform of fewer than 2^18 values runs on one thread (at 2^17, two
// threads take longer than one); from there on, one thread for every 2^16 values, as far as
// the processors allow. Measured on 15 processors, complex lengths, milliseconds:
//   length   1 thread  2      4      8      16
//   2^17     0.39      0.50   0.44   0.49   0.95
//   2^18     1.35      1.08   0.74   0.70   1.14
//   2^19     4.83      4.09   2.34   1.53   1.65
//   2^20     10.4      11.3   6.71   4.26   5.24
//   2^21     22.4      18.5   10.8   6.17   5.10
//   2^23     89.8      82.2   45.3   28.8   21.7
// The rule depends on the length and the processors alone, and as the processors grow the
// thread count never falls, so more processors are never slower.
//
// Small lengths. At 2^18 values (a transient of 262,144 points zero-filled once) the transform
// is short enough that the passes around it weigh as much, so they follow the same rule: the
// preparation, window, split and magnitude passes take one thread for every 2^16 values of the
// transient (kSplitPart, kBlocksPerThread, kWindowPart, the chain's kPassPart), so no more
// threads than the transform has at that length, and they take their helpers from a pool that
// starts only the threads its work uses. The DC sum, which waits on every addition, sums its
// blocks side by side on one thread instead (dcBlockSum). Instructions of that Process in
// millions (valgrind --tool=callgrind; FFTW's threads split the transform exactly, 8.45 on one
// thread and 2.11-2.12 on each of four), on one thread and on the longest of the threads of 4
// processors or more, with the parts before (2^16 pairs, 2^17 samples, 4 blocks one by one)
// and now:
//   pass        one thread   before          now
//   magnitude   5.07         2.53 (2 parts)  1.27 (4 parts)
//   transform   8.45         2.12            2.12
//   window      1.34         0.67 (2 parts)  0.34 (4 parts)
//   zero fill   1.05         0.26            0.26 (a memset; valgrind counts its bytes)
//   DC sum      1.57         1.57            1.05 (4 blocks side by side; llvm-mca, Zen 3:
//                                                  3 cycles a sample before, 0.75 now)
//   in all      17.5         7.15            5.04
// The first Process of a process on many processors also makes the transform's plan for 4
// threads (12.0 million instructions against 10.3 for one thread, on a thread of its own), and
// it used to start max(4, processors) threads of the pool. Threads started by the first Process
// at 262,144 points on 1, 2, 4, 8 and 15 processors (strace, 5 runs each; the pool's, FFTW's 3
// and the planner's): 0, 6, 8, 12 and 19 before; 0, 3-4, 8, 7-10 and 8-10 now.
constexpr std::size_t kThreadedComplexLength = std::size_t{1} << 18;
constexpr std::size_t kComplexValuesPerThread = std::size_t{1} << 16;

// The threads a plan of count complex values is made for when asked for threads: at most one
// for every kComplexValuesPerThread values, rounded down to a power of two, and one for a
// length below kThreadedComplexLength or not a power of two. Only these pairs of length and
// threads are ever planned (FFTW's plan of 2^19 values on 16 threads, say, does other
// arithmetic than its one-thread plan).
int planThreads(std::size_t count, int threads) {
    if (!std::has_single_bit(count) || count < kThreadedComplexLength) {
        return 1;
    }
    const std::size_t byLength = std::min<std::size_t>(count / kComplexValuesPerThread, 64);
    return static_cast<int>(
        std::bit_floor(std::clamp<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), 1, byLength)));
}

// The complex length from which a plan is worth making ahead on a thread of its own: an
// estimated plan of 262144 values takes a few milliseconds to make (16 ms at 8,388,608), far
// more than starting a thread.
constexpr std::size_t kPlanAheadLength = std::size_t{1} << 18;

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
            os::stopProgram(helperProcess_);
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
        bool wisdom = false;
        {
            std::unique_lock lock(mutex_);
            // A plan being made ahead for this key is waited for rather than made twice.
            planned_.wait(lock, [&] { return ahead_.count(key) == 0; });
            if (auto it = plans_.find(key); it != plans_.end()) {
                it->second.used = ++clock_;
                return it->second.handle;
            }
            wisdom = wisdomLoaded_;
        }
        bool measured = false;
        fftwf_plan plan = nullptr;
        {
            std::lock_guard planner(detail::plannerMutex());
            fftwf_plan_with_nthreads(threads);
            plan = firstPlan(n, data, wisdom, measured);
        }
        return keep(key, hold(plan), measured);
    }

    // Starts making the plan for n and threads on a thread of its own, unless it is kept or
    // being made already; the thread is not joinable then, or when no thread can be started
    // (the transform plans for itself).
    std::thread planAhead(int n, int threads) {
        const PlanKey key{n, threads};
        std::lock_guard lock(mutex_);
        if (plans_.count(key) != 0 || ahead_.count(key) != 0) {
            return {};
        }
        try {
            ahead_.insert(key);
        } catch (const std::bad_alloc&) {
            return {};
        }
        const bool wisdom = wisdomLoaded_;
        try {
            return std::thread([this, key, wisdom] {
                bool measured = false;
                PlanHandle handle;
                try {
                    handle = planOnScratch(
                        key, [&](float* data) { return firstPlan(key.n, data, wisdom, measured); });
                    keep(key, handle, measured);
                } catch (const std::bad_alloc&) {
                    // The transform plans for itself.
                }
                std::lock_guard done(mutex_);
                ahead_.erase(key);
                planned_.notify_all();
            });
        } catch (const std::system_error&) {
            ahead_.erase(key);
            return {};
        }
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

    void useMeasureHelper(const std::string& program) {
        std::lock_guard lock(mutex_);
        helper_ = program;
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
    // The plan a length gets first, with the planner held: the measured one when the wisdom
    // in use has it, else an estimated one. Neither touches data.
    static fftwf_plan firstPlan(int n, float* data, bool wisdom, bool& measured) {
        fftwf_plan plan = nullptr;
        if (wisdom) {
            fftwf_set_timelimit(kMeasureSeconds);
            plan = makePlan(n, data, FFTW_MEASURE | FFTW_WISDOM_ONLY);
            fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
            measured = plan != nullptr;
        }
        return plan ? plan : makePlan(n, data, FFTW_ESTIMATE);
    }

    // Keeps a new plan, and queues the measuring of a better one when that pays.
    PlanHandle keep(const PlanKey& key, PlanHandle handle, bool measured) {
        if (!handle) {
            return nullptr;
        }
        std::lock_guard lock(mutex_);
        try {
            plans_[key] = Entry{handle, measured, ++clock_};
            trimToBudget();
            if (!measured && key.threads == 1 && !wisdomPath_.empty() && key.n >= kMeasuredPlanLength) {
                queueMeasurement(key);
            }
        } catch (const std::bad_alloc&) {
            // The transform still runs; the plan is simply not kept.
        }
        return handle;
    }

    static fftwf_plan makePlan(int n, float* data, unsigned flags) {
        auto* cplx = reinterpret_cast<fftwf_complex*>(data);
        return fftwf_plan_dft_1d(n, cplx, cplx, FFTW_FORWARD, flags);
    }

    static bool readWisdomText(const std::string& path, std::string& text) {
        // Only a regular file under the cap is read, and its size is known before anything
        // is: a FIFO, a device or a folder is refused at once, a larger file unread.
        return os::readCappedTextFile(path, text, kMaxWisdomBytes) == os::TextFileStatus::Read &&
               !text.empty();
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
            const std::string helper = helper_;
            lock.unlock();
            PlanHandle handle = helper.empty() ? nullptr : measureByHelper(key, helper);
            if (!handle && !isStopping()) {
                handle = measure(key);
            }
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

    bool isStopping() {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    // The plan measured by the planner program: it writes the wisdom of the measured plan to
    // a file of its own, which is taken in here and the plan made from it at once. Null when
    // the program could not run, failed or was stopped, or its wisdom gives no plan.
    PlanHandle measureByHelper(const PlanKey& key, const std::string& helper) {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "qv-fft-plan-XXXXXX").string();
        if (ec) {
            return nullptr;
        }
        const int fd = mkstemp(pattern.data());
        if (fd < 0) {
            return nullptr;
        }
        ::close(fd);
        const std::string output = pattern;
        int status = -1;
        {
            std::unique_lock lock(mutex_);
            if (!stopping_) {
                helperProcess_ =
                    os::startProgram({helper, std::to_string(key.n), std::to_string(key.threads), output});
            }
            const int process = helperProcess_;
            lock.unlock();
            if (process > 0) {
                status = os::waitForProgram(process);
            }
            lock.lock();
            helperProcess_ = -1;
        }
        std::string wisdom;
        const bool read = status == 0 && readWisdomText(output, wisdom);
        std::filesystem::remove(output, ec);
        if (!read) {
            return nullptr;
        }
        return planOnScratch(key, [&](float* data) {
            return fftwf_import_wisdom_from_string(wisdom.c_str()) != 0
                       ? makePlan(key.n, data, FFTW_MEASURE | FFTW_WISDOM_ONLY)
                       : nullptr;
        });
    }

    // The handle that owns plan; null for no plan, or when the handle cannot be had (the
    // plan is then destroyed).
    static PlanHandle hold(fftwf_plan plan) {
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

    // The plan for key that make(data) gives with the planner held, on scratch memory of its
    // own (measuring overwrites its array).
    template <class Make> static PlanHandle planOnScratch(const PlanKey& key, Make make) {
        AlignedFloats scratch = allocateAlignedFloats(static_cast<std::size_t>(key.n) * 2);
        if (!scratch) {
            return nullptr;
        }
        fftwf_plan plan = nullptr;
        {
            std::lock_guard planner(detail::plannerMutex());
            fftwf_plan_with_nthreads(key.threads);
            plan = make(scratch.get());
        }
        return hold(plan);
    }

    static PlanHandle measure(const PlanKey& key) {
        return planOnScratch(key, [&](float* data) {
            fftwf_set_timelimit(kMeasureSeconds);
            fftwf_plan plan = makePlan(key.n, data, FFTW_MEASURE);
            fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
            return plan;
        });
    }

    std::mutex mutex_;
    std::map<PlanKey, Entry> plans_;
    std::set<PlanKey> ahead_; // plans being made ahead
    std::condition_variable planned_;
    std::uint64_t clock_ = 0;
    std::string wisdomPath_;
    std::string helper_;
    int helperProcess_ = -1; // the planner program while it runs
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

// The twiddles w_k = exp(-2 pi i k / n) of the split (k >= 1) are worked out exactly at
// k = 1, 257, 513, ... and advanced from there by a rotation in double precision, far below
// single-precision rounding. Any part [first, last) of the terms starts from the exact value at
// or below first, so every split into parts (and so every thread count) sees the same values
// as one pass.
constexpr std::size_t kTwiddleRun = 256;

class Twiddle {
public:
    Twiddle(std::size_t n, std::size_t first)
        : angle_(-2.0 * std::numbers::pi / static_cast<double>(n)), stepRe_(std::cos(angle_)),
          stepIm_(std::sin(angle_)) {
        const std::size_t anchor = first - (first - 1) % kTwiddleRun;
        exact(anchor);
        for (std::size_t k = anchor; k < first; ++k) {
            advance();
        }
    }
    // Called for k = first, first + 1, ... in turn, each followed by advance(); wr, wi are
    // then w_k.
    void at(std::size_t k) {
        if ((k - 1) % kTwiddleRun == 0) {
            exact(k);
        }
    }
    void advance() {
        const double nr = wr * stepRe_ - wi * stepIm_;
        wi = wr * stepIm_ + wi * stepRe_;
        wr = nr;
    }
    double wr = 0.0, wi = 0.0;

private:
    void exact(std::size_t k) {
        wr = std::cos(angle_ * static_cast<double>(k));
        wi = std::sin(angle_ * static_cast<double>(k));
    }
    double angle_, stepRe_, stepIm_;
};

// Term k and its mirror m - k of the real spectrum of length n from the complex transform Z
// of length m = n/2 in data (1 <= k <= m/2). With E = (Z_k + conj Z_(m-k)) / 2,
// O = (Z_k - conj Z_(m-k)) / 2 and w = exp(-2 pi i k / n):
//   X_k = E - i w O,   X_(m-k) = conj(E) + i conj(w) conj(O) (the same with k and m - k
// exchanged), computed in double and rounded to float.
struct TermPair {
    float kr, ki, jr, ji;
};
inline TermPair splitTerms(const float* data, std::size_t k, std::size_t j, double wr, double wi) {
    const double ar = data[2 * k], ai = data[2 * k + 1];
    const double br = data[2 * j], bi = data[2 * j + 1];
    const double er = 0.5 * (ar + br), ei = 0.5 * (ai - bi);
    const double orr = 0.5 * (ar - br), oi = 0.5 * (ai + bi);
    // t = -i w O
    const double tr = wr * oi + wi * orr;
    const double ti = -(wr * orr - wi * oi);
    return TermPair{static_cast<float>(er + tr), static_cast<float>(ei + ti), static_cast<float>(er - tr),
                    static_cast<float>(ti - ei)};
}

// Terms k in [first, last) (1 <= k, and k <= m/2) of the real spectrum, with their mirror
// terms m - k, written in place of the complex transform. Each pair is read before either of
// its terms is written, so the pass works in place.
void splitRange(float* data, std::size_t n, std::size_t first, std::size_t last) {
    const std::size_t m = n / 2;
    Twiddle w(n, first);
    for (std::size_t k = first; k < last; ++k) {
        w.at(k);
        const std::size_t j = m - k;
        const TermPair t = splitTerms(data, k, j, w.wr, w.wi);
        data[2 * k] = t.kr;
        data[2 * k + 1] = t.ki;
        if (j != k) {
            data[2 * j] = t.jr;
            data[2 * j + 1] = t.ji;
        }
        w.advance();
    }
}

// |X_k| * scale and |X_(m-k)| * scale into out[k] and out[m - k] from the terms of
// splitTerms with twiddle (wr, wi): the magnitude of magnitudeScaled, sqrt(re * re + im * im)
// * scale in single precision.
inline void magnitudeTerms(const float* data, std::size_t m, std::size_t k, double wr, double wi, float* out,
                           float scale) {
    const std::size_t j = m - k;
    const TermPair t = splitTerms(data, k, j, wr, wi);
    out[k] = std::sqrt(t.kr * t.kr + t.ki * t.ki) * scale;
    out[j] = std::sqrt(t.jr * t.jr + t.ji * t.ji) * scale;
}

// Stretches of kTwiddleRun terms whose twiddles magnitudeRange works out side by side.
constexpr std::size_t kTwiddleRuns = 8;

// The magnitudes of the terms k in [first, last) and their mirrors, the values of
// magnitudeTerms with the twiddles of Twiddle, bit for bit. The twiddles of a stretch form one
// chain of dependent products, so those of kTwiddleRuns stretches are worked out together,
// each from its exact value as Twiddle does, and the terms then go two at a time through the
// same double and float operations on vector lanes.
void magnitudeRange(const float* data, std::size_t n, float* out, float scale, std::size_t first,
                    std::size_t last) {
    const std::size_t m = n / 2;
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(n);
    const double stepRe = std::cos(angle), stepIm = std::sin(angle);
    constexpr std::size_t kGroup = kTwiddleRun * kTwiddleRuns;
    alignas(16) double twr[kGroup];
    alignas(16) double twi[kGroup];
    const std::size_t anchor = first - (first - 1) % kTwiddleRun;
    for (std::size_t group = anchor; group < last; group += kGroup) {
        const std::size_t groupEnd = std::min(group + kGroup, last);
        const std::size_t runs = (groupEnd - group + kTwiddleRun - 1) / kTwiddleRun;
        double wr[kTwiddleRuns], wi[kTwiddleRuns];
        for (std::size_t r = 0; r < runs; ++r) {
            const double k = static_cast<double>(group + r * kTwiddleRun);
            wr[r] = std::cos(angle * k);
            wi[r] = std::sin(angle * k);
        }
        for (std::size_t i = 0; i < kTwiddleRun; ++i) {
            for (std::size_t r = 0; r < runs; ++r) {
                twr[r * kTwiddleRun + i] = wr[r];
                twi[r * kTwiddleRun + i] = wi[r];
                const double nr = wr[r] * stepRe - wi[r] * stepIm;
                wi[r] = wr[r] * stepIm + wi[r] * stepRe;
                wr[r] = nr;
            }
        }
        // Terms group + i for i in [from, count).
        const std::size_t from = std::max(group, first) - group;
        const std::size_t count = groupEnd - group;
        std::size_t i = from;
#if defined(__SSE2__)
        const __m128d half = _mm_set1_pd(0.5);
        const __m128d sign = _mm_set1_pd(-0.0);
        const __m128 scaleV = _mm_set1_ps(scale);
        for (; i + 2 <= count; i += 2) {
            const std::size_t k = group + i;
            const std::size_t j = m - k; // k + 1 pairs with j - 1
            // (ar0, ai0, ar1, ai1) and (br1, bi1, br0, bi0)
            const __m128 a = _mm_loadu_ps(data + 2 * k);
            const __m128 b = _mm_loadu_ps(data + 2 * (j - 1));
            const __m128 aSorted = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 2, 0)); // ar0 ar1 ai0 ai1
            const __m128 bSorted = _mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 3, 0, 2)); // br0 br1 bi0 bi1
            const __m128d ar = _mm_cvtps_pd(aSorted), ai = _mm_cvtps_pd(_mm_movehl_ps(aSorted, aSorted));
            const __m128d br = _mm_cvtps_pd(bSorted), bi = _mm_cvtps_pd(_mm_movehl_ps(bSorted, bSorted));
            const __m128d er = _mm_mul_pd(half, _mm_add_pd(ar, br));
            const __m128d ei = _mm_mul_pd(half, _mm_sub_pd(ai, bi));
            const __m128d orr = _mm_mul_pd(half, _mm_sub_pd(ar, br));
            const __m128d oi = _mm_mul_pd(half, _mm_add_pd(ai, bi));
            const __m128d wrV = _mm_loadu_pd(twr + i), wiV = _mm_loadu_pd(twi + i);
            const __m128d tr = _mm_add_pd(_mm_mul_pd(wrV, oi), _mm_mul_pd(wiV, orr));
            const __m128d ti = _mm_xor_pd(sign, _mm_sub_pd(_mm_mul_pd(wrV, orr), _mm_mul_pd(wiV, oi)));
            // (kr0, kr1, jr0, jr1) and (ki0, ki1, ji0, ji1) as floats
            const __m128 re =
                _mm_movelh_ps(_mm_cvtpd_ps(_mm_add_pd(er, tr)), _mm_cvtpd_ps(_mm_sub_pd(er, tr)));
            const __m128 im =
                _mm_movelh_ps(_mm_cvtpd_ps(_mm_add_pd(ei, ti)), _mm_cvtpd_ps(_mm_sub_pd(ti, ei)));
            const __m128 mag =
                _mm_mul_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im))), scaleV);
            _mm_storel_pi(reinterpret_cast<__m64*>(out + k), mag); // out[k], out[k + 1]
            const __m128 mirror = _mm_shuffle_ps(mag, mag, _MM_SHUFFLE(2, 3, 2, 3));
            _mm_storel_pi(reinterpret_cast<__m64*>(out + j - 1), mirror); // out[j - 1], out[j]
        }
#endif
        for (; i < count; ++i) {
            magnitudeTerms(data, m, group + i, twr[i], twi[i], out, scale);
        }
    }
}

// Pairs (k, m - k) a thread of the split (and of the magnitude pass) takes at least: a pair
// stands for two values of the complex transform, so the pass may take as many threads as the
// transform itself (one for every kComplexValuesPerThread values; see kThreadedComplexLength).
constexpr std::size_t kSplitPart = std::size_t{1} << 15;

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
    thr::forEachRange(
        last - 1, kSplitPart,
        [&](std::size_t first, std::size_t end) { splitRange(data, n, 1 + first, 1 + end); }, threads);
}

} // namespace

void AlignedFloatsFree::operator()(float* p) const noexcept {
    os::freeLargeBlock(p);
}

AlignedFloats allocateAlignedFloats(std::size_t count) {
    if (count == 0 || count > SIZE_MAX / sizeof(float)) {
        return AlignedFloats();
    }
    // On a huge-page boundary when large (and so on FFTW's alignment too).
    return AlignedFloats(static_cast<float*>(os::allocateLargeBlock(count * sizeof(float))));
}

int fftThreadsFor(std::size_t n) {
    return planThreads(n / 2, clampThreads(thr::loopThreads()));
}

bool realForwardInPlace(float* data, std::size_t n) {
    return realForwardInPlace(data, n, fftThreadsFor(n));
}

bool realForwardInPlace(float* data, std::size_t n, int threads) {
    // The n real values, read as n/2 complex ones (even samples real, odd ones imaginary),
    // go through the complex transform of half the length; one pass then separates the
    // two interleaved spectra into the n/2 + 1 terms of the real one. FFTW's own
    // real-to-complex plans of millions of points take hundreds of milliseconds and about
    // four bytes a point to make; the half-length complex plan takes neither.
    if (!realForwardPacked(data, n, threads)) {
        return false;
    }
    splitRealSpectrum(data, n, clampThreads(threads));
    return true;
}

bool realForwardPacked(float* data, std::size_t n, int threads) {
    if (!data || n < 2 || n % 2 != 0 || n > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    const std::size_t half = n / 2;
    const PlanHandle plan = planCache().get(static_cast<int>(half), planThreads(half, threads), data);
    if (!plan) {
        return false;
    }
    auto* cplx = reinterpret_cast<fftwf_complex*>(data);
    fftwf_execute_dft(plan->plan, cplx, cplx);
    return true;
}

void packedRealMagnitude(const float* packed, std::size_t n, float* out, float scale, int threads) {
    if (!packed || !out || n < 2 || n % 2 != 0) {
        return;
    }
    const std::size_t m = n / 2;
    out[0] = (packed[0] + packed[1]) * scale;
    const std::size_t last = m / 2 + 1; // k = 1 .. m/2 covers every term but the Nyquist one
    if (last <= 1) {
        return;
    }
    thr::forEachRange(
        last - 1, kSplitPart,
        [&](std::size_t first, std::size_t end) {
            magnitudeRange(packed, n, out, scale, 1 + first, 1 + end);
        },
        clampThreads(threads));
}

bool complexForwardInPlace(float* data, std::size_t count) {
    return complexForwardInPlace(data, count, fftThreadsFor(count * 2));
}

bool complexForwardInPlace(float* data, std::size_t count, int threads) {
    if (!data || count == 0 || count > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    const PlanHandle plan = planCache().get(static_cast<int>(count), planThreads(count, threads), data);
    if (!plan) {
        return false;
    }
    auto* cplx = reinterpret_cast<fftwf_complex*>(data);
    fftwf_execute_dft(plan->plan, cplx, cplx);
    return true;
}

FftPlanAhead::FftPlanAhead(std::size_t count, int threads) {
    if (count >= kPlanAheadLength && count <= static_cast<std::size_t>(INT_MAX) &&
        thr::processorCount() > 1) {
        planner_ = planCache().planAhead(static_cast<int>(count), planThreads(count, threads));
    }
}

FftPlanAhead::~FftPlanAhead() {
    if (planner_.joinable()) {
        planner_.join();
    }
}

bool useFftWisdomFile(const std::string& path) {
    return planCache().useWisdomFile(path);
}

void useFftMeasureHelper(const std::string& program) {
    planCache().useMeasureHelper(program);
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
           planCache().hasMeasured(static_cast<int>(count), planThreads(count, threads));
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
