#include "platform/signal/inplace_fft.h"

#include "platform/signal/fft.h"

#include <fftw3.h>

#include <climits>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <utility>

namespace sig {
namespace {

// FFTW's planner lock, before any thread exists: from here on every planner call and
// every plan destruction in the process (these plans and the platform's) is serialised.
const bool kPlannerLockOn = (fftwf_make_planner_thread_safe(), true);

enum class PlanKind : std::uint8_t { RealForward, ComplexForward };

class PlanCache {
public:
    PlanCache() {
        // The platform's own plan cache ends its life with fftwf_cleanup(), after which no
        // plan may be destroyed. Using it once makes it exist before this cache, so that it
        // is destroyed after this one.
        float probe[2] = {0.0f, 0.0f};
        fftComplexForward(probe, probe, 1);
    }
    ~PlanCache() {
        std::lock_guard lock(mutex_);
        for (auto& entry : plans_) {
            fftwf_destroy_plan(entry.second);
        }
        plans_.clear();
    }
    PlanCache(const PlanCache&) = delete;
    PlanCache& operator=(const PlanCache&) = delete;

    // The in-place plan for this kind and length; data is an aligned buffer of the right
    // size (FFTW_ESTIMATE leaves it untouched). Null when FFTW cannot make the plan.
    fftwf_plan get(PlanKind kind, int n, float* data) {
        (void)kPlannerLockOn;
        std::lock_guard lock(mutex_);
        const auto key = std::make_pair(kind, n);
        if (auto it = plans_.find(key); it != plans_.end()) {
            return it->second;
        }
        auto* cplx = reinterpret_cast<fftwf_complex*>(data);
        fftwf_plan plan = kind == PlanKind::RealForward
                              ? fftwf_plan_dft_r2c_1d(n, data, cplx, fftPlanFlags())
                              : fftwf_plan_dft_1d(n, cplx, cplx, FFTW_FORWARD, fftPlanFlags());
        if (plan) {
            try {
                plans_.emplace(key, plan);
            } catch (const std::bad_alloc&) {
                fftwf_destroy_plan(plan);
                return nullptr;
            }
        }
        return plan;
    }

private:
    std::mutex mutex_;
    std::map<std::pair<PlanKind, int>, fftwf_plan> plans_;
};

PlanCache& planCache() {
    static PlanCache cache;
    return cache;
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

unsigned fftPlanFlags() {
    return FFTW_ESTIMATE;
}

bool realForwardInPlace(float* data, std::size_t n) {
    if (!data || n < 2 || n % 2 != 0 || n > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    fftwf_plan plan = planCache().get(PlanKind::RealForward, static_cast<int>(n), data);
    if (!plan) {
        return false;
    }
    fftwf_execute_dft_r2c(plan, data, reinterpret_cast<fftwf_complex*>(data));
    return true;
}

bool complexForwardInPlace(float* data, std::size_t count) {
    if (!data || count == 0 || count > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    fftwf_plan plan = planCache().get(PlanKind::ComplexForward, static_cast<int>(count), data);
    if (!plan) {
        return false;
    }
    auto* cplx = reinterpret_cast<fftwf_complex*>(data);
    fftwf_execute_dft(plan, cplx, cplx);
    return true;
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
