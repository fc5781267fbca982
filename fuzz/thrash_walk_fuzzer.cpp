// The deisotoping walk, and the mass determination of the walk's first windows, over a
// spectrum holding any values (not-a-number, infinite, negative, huge) under the calibrations a
// data file can carry: they read nothing outside the record and end. The first bytes choose the
// calibration, the axis and the isotope options, the next doubles the calibration terms, and
// the rest are the samples. (Calibrations that give no m/z at all are the unit tests' cases.)
#include "fuzz/fuzz_support.h"

#include "deconv/averagine.h"
#include "deconv/deconv_options.h"
#include "deconv/mass_determination.h"
#include "deconv/thrash.h"
#include "spectrum/calibration_law.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The shipped averagine table, read once before the first input.
AveragineTable gTable;

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    double number() {
        double v = 0.0;
        if (size_ - pos_ >= sizeof v) {
            std::memcpy(&v, data_ + pos_, sizeof v);
            pos_ += sizeof v;
        }
        return v;
    }
    std::size_t left() const { return size_ - pos_; }
    const std::uint8_t* here() const { return data_ + pos_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

constexpr std::size_t kMostPoints = 4096;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    readAveragineTableFile(QV_AVERAGINE_TABLE_FILE, gTable);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    SpectrumRecord r;
    Set_Default_Parameters(r);
    r.domain = kDomainFrequency;
    r.magnitudeData = 1;
    r.calType = in.byte() % 6;
    r.detectMode = in.byte() % 5;
    if (in.byte() & 1)
        r.fileType = kFileTypeBruker;
    IsotopeModelOptions iso;
    iso.maxCharge = 1 + in.byte() % 20;
    iso.moleculeType = in.byte() % 3;
    iso.mixtureOn = in.byte() & 1;
    ThrashOptions options;
    options.highestCharge = 1 + in.byte() % 8;
    options.maxClusters = 1 + in.byte() % 50;
    const int lessPoints = in.byte() % 4;
    // The walk covers up to 12 windows from a start the bytes choose between m/z 0 and 6553.5.
    const int start = in.byte() | (in.byte() << 8);
    options.firstWindow = start / 10.0;
    options.lastWindow = options.firstWindow + 1 + in.byte() % 12;
    r.calA = in.number();
    r.calB = in.number();
    r.calC = in.number();
    r.trapVoltage = in.number();
    r.referenceFrequency = in.number();
    r.bandwidth = in.number();

    const std::size_t n = std::min(in.left() / sizeof(float), kMostPoints);
    if (n == 0)
        return 0;
    r.samples = sig::FloatArray::uninitialized(n);
    std::memcpy(r.samples.data(), in.here(), n * sizeof(float));
    r.pointCount = static_cast<int>(n) - lessPoints;
    // A calibration whose two directions disagree over the walk's range (m/z -> point -> m/z not
    // coming back within 1) gives the fits positions of absurd masses, and one that crowds more
    // than 2^16 points into an m/z unit gives the charge estimate ranges of up to 2^22 points.
    // Both only make the run long: such records are passed over. The samples stay free: any
    // value, NaN included.
    for (double m : {options.firstWindow, options.lastWindow + 1.0}) {
        const double p = One_mass_topt(m, r);
        if (!(std::fabs(One_pt_tomass(p, r) - m) < 1.0) ||
            !(std::fabs(One_mass_topt(m + 1.0, r) - p) <= 65536.0))
            return 0;
    }

    SilentSink sink;
    const ThrashRunResult run = runThrash(r, gTable, iso, options, nullptr, AssignmentOptions{}, sink);
    if (run.clusters > options.maxClusters)
        __builtin_trap();
    determineMass(options.firstWindow, options.firstWindow + 2.0, r, gTable, iso, r.trapVoltage);
    return 0;
}
