/*
 * Runs real and complex transforms through FFTW with cached in-place plans, one cache for each
 * precision. A real transform works in a padded buffer of its own and packs or unpacks the terms
 * there, while a complex one copies its input to the output array and runs in it. In both cases
 * the plan is fetched before the output is written, so a failure leaves the caller's array as it
 * was. The caches share the planner mutex for lookup, planning and destruction; execution happens
 * outside it.
 */
#include "platform/signal/fft.h"

#include "platform/signal/fft_planner.h"
#include "platform/signal/vector_math.h"

#include <fftw3.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <tuple>

namespace sig {
namespace {

enum class Kind : std::uint8_t { RealForward, RealInverse, ComplexForward, ComplexInverse };

// Precision is not part of the key because each precision has a cache of its own. Alignment is,
// since the same length may need one plan for aligned arrays and another for the rest.
struct PlanKey {
    Kind kind;
    int n;
    bool aligned;
    bool operator<(const PlanKey& o) const {
        return std::tie(kind, n, aligned) < std::tie(o.kind, o.n, o.aligned);
    }
};

// The two precisions of FFTW behind one interface.
template <typename T> struct Fftw;

template <> struct Fftw<float> {
    using Plan = fftwf_plan;
    using Complex = fftwf_complex;
    static void* allocate(std::size_t bytes) { return fftwf_malloc(bytes); }
    static void release(void* p) { fftwf_free(p); }
    // The cast only satisfies FFTW's signature, which takes a non-const pointer; the address is
    // examined, not the data.
    static int alignmentOf(const float* p) { return fftwf_alignment_of(const_cast<float*>(p)); }
    static Plan planRealForward(int n, float* in, Complex* out, unsigned flags) {
        return fftwf_plan_dft_r2c_1d(n, in, out, flags);
    }
    static Plan planRealInverse(int n, Complex* in, float* out, unsigned flags) {
        return fftwf_plan_dft_c2r_1d(n, in, out, flags);
    }
    static Plan planComplex(int n, Complex* in, Complex* out, int sign, unsigned flags) {
        return fftwf_plan_dft_1d(n, in, out, sign, flags);
    }
    // These are FFTW's new-array calls, which run a plan on arrays other than the one it was made
    // with. That is what makes caching possible, provided that length, alignment and in-place use
    // match those of the planning.
    static void executeRealForward(Plan p, float* in, Complex* out) { fftwf_execute_dft_r2c(p, in, out); }
    static void executeRealInverse(Plan p, Complex* in, float* out) { fftwf_execute_dft_c2r(p, in, out); }
    static void executeComplex(Plan p, Complex* in, Complex* out) { fftwf_execute_dft(p, in, out); }
    static void destroy(Plan p) { fftwf_destroy_plan(p); }
    // Plans here run on the calling thread alone (the in-place transforms may use more).
    static void singleThreaded() { fftwf_plan_with_nthreads(1); }
    static void cleanup() { fftwf_cleanup_threads(); }
};

template <> struct Fftw<double> {
    using Plan = fftw_plan;
    using Complex = fftw_complex;
    static void* allocate(std::size_t bytes) { return fftw_malloc(bytes); }
    static void release(void* p) { fftw_free(p); }
    static int alignmentOf(const double* p) { return fftw_alignment_of(const_cast<double*>(p)); }
    static Plan planRealForward(int n, double* in, Complex* out, unsigned flags) {
        return fftw_plan_dft_r2c_1d(n, in, out, flags);
    }
    static Plan planRealInverse(int n, Complex* in, double* out, unsigned flags) {
        return fftw_plan_dft_c2r_1d(n, in, out, flags);
    }
    static Plan planComplex(int n, Complex* in, Complex* out, int sign, unsigned flags) {
        return fftw_plan_dft_1d(n, in, out, sign, flags);
    }
    static void executeRealForward(Plan p, double* in, Complex* out) { fftw_execute_dft_r2c(p, in, out); }
    static void executeRealInverse(Plan p, Complex* in, double* out) { fftw_execute_dft_c2r(p, in, out); }
    static void executeComplex(Plan p, Complex* in, Complex* out) { fftw_execute_dft(p, in, out); }
    static void destroy(Plan p) { fftw_destroy_plan(p); }
    // Nothing to set here: fft_planner.cpp initialises FFTW's threads for single precision alone,
    // so double plans run on the calling thread anyway.
    static void singleThreaded() {}
    static void cleanup() { fftw_cleanup(); }
};

// Plans of one precision, made on first use and kept until the program ends.
template <typename T> class PlanCache {
public:
    using Plan = typename Fftw<T>::Plan;
    using Complex = typename Fftw<T>::Complex;

    // The lock is made first so that it outlives the cache at program exit.
    PlanCache() { detail::plannerMutex(); }
    // The plans are destroyed before the cleanup, because FFTW leaves any plan that still exists
    // undefined after it.
    ~PlanCache() {
        std::lock_guard lock(detail::plannerMutex());
        for (auto& [key, plan] : plans_) {
            Fftw<T>::destroy(plan);
        }
        plans_.clear();
        Fftw<T>::cleanup();
    }

    // The plan for this problem. All plans are in place: real transforms run on a padded
    // buffer of 2 * (n/2 + 1) values, complex ones on the caller's array. FFTW_ESTIMATE never
    // writes to the array it plans with, so data already in it is safe. A plan made for an
    // aligned array requires aligned arrays when executed; other arrays get an unaligned plan.
    Plan get(Kind kind, int n, T* data) {
        const bool aligned = Fftw<T>::alignmentOf(data) == 0;
        const PlanKey key{kind, n, aligned};
        // Held from the lookup to the insertion, so two threads asking for the same new key cannot
        // both plan it: the second waits and then finds the first one's plan.
        std::lock_guard lock(detail::plannerMutex());
        if (auto it = plans_.find(key); it != plans_.end()) {
            return it->second;
        }
        const unsigned flags = FFTW_ESTIMATE | (aligned ? 0u : FFTW_UNALIGNED);
        // The thread count is global planner state that the other cache may have changed, so it is
        // set again before each new plan, under the same lock.
        Fftw<T>::singleThreaded();
        auto* cplx = reinterpret_cast<Complex*>(data);
        Plan plan = nullptr;
        switch (kind) {
        case Kind::RealForward:
            plan = Fftw<T>::planRealForward(n, data, cplx, flags);
            break;
        case Kind::RealInverse:
            plan = Fftw<T>::planRealInverse(n, cplx, data, flags);
            break;
        case Kind::ComplexForward:
            plan = Fftw<T>::planComplex(n, cplx, cplx, FFTW_FORWARD, flags);
            break;
        case Kind::ComplexInverse:
            plan = Fftw<T>::planComplex(n, cplx, cplx, FFTW_BACKWARD, flags);
            break;
        }
        if (plan) {
            try {
                plans_.emplace(key, plan);
            } catch (const std::bad_alloc&) {
                // The map could not take the plan, so nothing would own it. It is destroyed and
                // the caller sees an ordinary planning failure.
                Fftw<T>::destroy(plan);
                return nullptr;
            }
        }
        return plan;
    }

private:
    std::map<PlanKey, Plan> plans_;
};

template <typename T> PlanCache<T>& planCache() {
    // Built on the first call for each T; the language makes that initialisation thread-safe.
    static PlanCache<T> cache;
    return cache;
}

// Working buffer from FFTW's aligned allocator, released on every path.
template <typename T> struct FftwDeleter {
    void operator()(T* p) const noexcept { Fftw<T>::release(p); }
};
template <typename T> using Buffer = std::unique_ptr<T[], FftwDeleter<T>>;

// FFTW's allocator returns null instead of throwing, so callers test the buffer before using it.
template <typename T> Buffer<T> allocateBuffer(std::size_t count) {
    return Buffer<T>(static_cast<T*>(Fftw<T>::allocate(count * sizeof(T))));
}

// FFTW takes the length as an int, hence the upper bound. An even n is needed for the last of the
// n/2 + 1 terms to be purely real, which lets the packed layouts fit in n values.
bool realLengthOk(std::size_t n) {
    return n >= 2 && n % 2 == 0 && n <= static_cast<std::size_t>(INT_MAX);
}

// Real forward transform of in[0..n) into a padded buffer of n + 2 values holding
// R0, 0, R1, I1, ..., R(n/2), 0 (the n/2 + 1 complex terms). Empty on failure.
template <typename T> Buffer<T> realForwardToBuffer(const T* in, std::size_t n) {
    // For n = 8 there are 5 complex terms, so 10 values: the 8 inputs are written at the front and
    // the transform spreads over the whole buffer.
    Buffer<T> buf = allocateBuffer<T>(n + 2);
    if (!buf) {
        return buf;
    }
    auto plan = planCache<T>().get(Kind::RealForward, static_cast<int>(n), buf.get());
    if (!plan) {
        return Buffer<T>();
    }
    std::copy(in, in + n, buf.get());
    Fftw<T>::executeRealForward(plan, buf.get(), reinterpret_cast<typename Fftw<T>::Complex*>(buf.get()));
    return buf;
}

template <typename T> bool realForward(const T* in, T* out, std::size_t n, RealLayout layout) {
    if (!in || !out || !realLengthOk(n)) {
        return false;
    }
    Buffer<T> buf = realForwardToBuffer(in, n);
    if (!buf) {
        return false;
    }
    const T* b = buf.get();
    // b[2..n) holds R1, I1, ..., R(n/2-1), I(n/2-1) in both layouts.
    if (layout == RealLayout::Pack) {
        // With n = 8, b[2..8) goes to out[1..7) and R4, found at b[8], ends up in out[7]. The
        // other layout puts R4 in out[1] and the six middle values from out[2] on.
        out[0] = b[0];
        std::copy(b + 2, b + n, out + 1);
        out[n - 1] = b[n];
    } else {
        out[0] = b[0];
        out[1] = b[n];
        std::copy(b + 2, b + n, out + 2);
    }
    return true;
}

template <typename T> bool realInverse(const T* in, T* out, std::size_t n, RealLayout layout) {
    if (!in || !out || !realLengthOk(n)) {
        return false;
    }
    Buffer<T> buf = allocateBuffer<T>(n + 2);
    if (!buf) {
        return false;
    }
    T* b = buf.get();
    auto plan = planCache<T>().get(Kind::RealInverse, static_cast<int>(n), b);
    if (!plan) {
        return false;
    }
    // The packed layouts leave out the imaginary parts of the first and last terms. The buffer
    // comes uninitialised, so both must be set to zero, here at b[1] and below at b[n + 1].
    b[0] = in[0];
    b[1] = T(0);
    if (layout == RealLayout::Pack) {
        std::copy(in + 1, in + n - 1, b + 2);
        b[n] = in[n - 1];
    } else {
        std::copy(in + 2, in + n, b + 2);
        b[n] = in[1];
    }
    b[n + 1] = T(0);
    Fftw<T>::executeRealInverse(plan, reinterpret_cast<typename Fftw<T>::Complex*>(b), b);
    // Only the first n values are results; the two padding values stay behind. Working in the
    // buffer also spares the caller's input, which FFTW's complex-to-real transform overwrites.
    std::copy(b, b + n, out);
    return true;
}

template <typename T> bool complexTransform(const T* in, T* out, std::size_t count, Kind kind) {
    if (!in || !out || count == 0 || count > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    // Planned on out, not in, because the transform runs there and the plan must suit that array's
    // alignment.
    auto plan = planCache<T>().get(kind, static_cast<int>(count), out);
    if (!plan) {
        return false;
    }
    if (in != out) {
        // The count is in complex values, so twice as many scalars are copied. When both pointers
        // are equal the data are already in place.
        std::copy(in, in + 2 * count, out);
    }
    auto* c = reinterpret_cast<typename Fftw<T>::Complex*>(out);
    Fftw<T>::executeComplex(plan, c, c);
    return true;
}

} // namespace

bool fftRealForward(const float* in, float* out, std::size_t n, RealLayout layout) {
    return realForward(in, out, n, layout);
}
bool fftRealForward(const double* in, double* out, std::size_t n, RealLayout layout) {
    return realForward(in, out, n, layout);
}
bool fftRealInverse(const float* in, float* out, std::size_t n, RealLayout layout) {
    return realInverse(in, out, n, layout);
}
bool fftRealInverse(const double* in, double* out, std::size_t n, RealLayout layout) {
    return realInverse(in, out, n, layout);
}
bool fftComplexForward(const float* in, float* out, std::size_t count) {
    return complexTransform(in, out, count, Kind::ComplexForward);
}
bool fftComplexForward(const double* in, double* out, std::size_t count) {
    return complexTransform(in, out, count, Kind::ComplexForward);
}
bool fftComplexInverse(const float* in, float* out, std::size_t count) {
    return complexTransform(in, out, count, Kind::ComplexInverse);
}
bool fftComplexInverse(const double* in, double* out, std::size_t count) {
    return complexTransform(in, out, count, Kind::ComplexInverse);
}

bool fftRealMagnitude(const float* in, std::size_t n, float* out, float scale) {
    if (!in || !out || !realLengthOk(n)) {
        return false;
    }
    // The spectrum lands in a separate buffer, so writing out cannot disturb terms still to be
    // read, even when out is in.
    Buffer<float> buf = realForwardToBuffer(in, n);
    if (!buf) {
        return false;
    }
    const float* b = buf.get();
    out[0] = b[0] * scale;
    // For n = 8 this turns the pairs in b[2..8) into out[1..4), and b[8] is left unread. For n = 2
    // the count is 0 and only out[0] is written.
    magnitudeScaled(b + 2, out + 1, n / 2 - 1, scale);
    return true;
}

} // namespace sig
