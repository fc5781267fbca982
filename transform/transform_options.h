#pragma once
// The options of the transform subsystem's engines, each with its start-up default, its
// meaning and its valid range beside it: the processing chain (Spectrum > Process), the
// absorption-mode pipeline of a phasing set, the one-pass absorption phasing, the simple
// phasing and the excitation values typed in place of a script's. A default-constructed
// options value holds the start-up defaults. The program-wide values these are read from
// (gApodization, gFftSpeed, ...) are in program/transform_state.h.
#include <array>
#include <cstdint>
#include <string_view>

// ---------------------------------------------------------------- apodisation windows

// Every apodisation window of the program, one name each; the options of every engine hold
// their window as one of these. The two rings that choose a window number them differently:
// the "Apodization" ring of Processing Options and of the batch panels (kChainApodizationRing,
// also `gApodization` and the applied-window field of a record), and the "Apodization" ring of
// the phasing panels (kHalfApodizationRing, also the `kind` that HalfApod takes). A ring value
// becomes a window, and a window a ring value, only through the four functions below.
enum class Apodization : int {
    None,               // no window ("BoxCar" in window mode)
    QuarterSine,        // QuarterSineWin
    Hamming,            // whole Hamming window
    Hann,               // whole Hann window
    HalfHann,           // falling half of a Hann window
    HalfHamming,        // falling half of a Hamming window
    Kaiser,             // Kaiser window, shape kKaiserBeta
    HalfBlackmanHarris, // falling half of a Blackman-Harris window (phasing panels only)
};

// One item of an apodisation ring: the window, the item's label and its value.
struct ApodizationRingItem {
    Apodization window;
    std::string_view label;
    int value;
};

// "Apodization" ring of Processing Options (roroziri.uir, PROCESS_APODIZE) and of the batch
// panels (batch.uir, BATCH_APODIZE and ZOV_APODIZE), in item order.
inline constexpr std::array<ApodizationRingItem, 7> kChainApodizationRing{{
    {Apodization::None, "None", 0},
    {Apodization::QuarterSine, "Quarter Sine", 1},
    {Apodization::Hamming, "Hamming", 2},
    {Apodization::Hann, "Hann", 3},
    {Apodization::HalfHann, "Half Hann", 4},
    {Apodization::HalfHamming, "Half Hamming", 5},
    {Apodization::Kaiser, "Kaiser", 6},
}};

// "Apodization" ring of the phasing panels (phase.uir, PHASE_APOD and PHASE2_APOD, and the
// grid-search panels' APOD), in item order.
inline constexpr std::array<ApodizationRingItem, 4> kHalfApodizationRing{{
    {Apodization::None, "None", 0},
    {Apodization::HalfHann, "Hanning", 1},
    {Apodization::HalfHamming, "Hamming", 2},
    {Apodization::HalfBlackmanHarris, "Blackman-Harris", 3},
}};

namespace apodization_detail {
template <std::size_t N>
constexpr int valueIn(const std::array<ApodizationRingItem, N>& ring, Apodization window) {
    for (const ApodizationRingItem& item : ring)
        if (item.window == window)
            return item.value;
    return -1;
}
template <std::size_t N>
constexpr Apodization windowIn(const std::array<ApodizationRingItem, N>& ring, int value) {
    for (const ApodizationRingItem& item : ring)
        if (item.value == value)
            return item.window;
    return Apodization::None;
}
} // namespace apodization_detail

// The value of a window in the chain's ring; -1 for a window that ring does not offer.
constexpr int chainApodizationValue(Apodization window) {
    return apodization_detail::valueIn(kChainApodizationRing, window);
}
// The window of a value of the chain's ring; no window (None) for a value the ring does not hold.
constexpr Apodization apodizationFromChainValue(int value) {
    return apodization_detail::windowIn(kChainApodizationRing, value);
}

// The value of a window in the phasing panels' ring; -1 for a window that ring does not offer.
constexpr int halfApodizationValue(Apodization window) {
    return apodization_detail::valueIn(kHalfApodizationRing, window);
}
// The window of a value of the phasing panels' ring; no window (None) for a value the ring does
// not hold.
constexpr Apodization apodizationFromHalfValue(int value) {
    return apodization_detail::windowIn(kHalfApodizationRing, value);
}

// The ring values under the names the chain and HalfApod use.
inline constexpr int kApodizeNone = chainApodizationValue(Apodization::None);
inline constexpr int kApodizeQuarterSine = chainApodizationValue(Apodization::QuarterSine);
inline constexpr int kApodizeHamming = chainApodizationValue(Apodization::Hamming);
inline constexpr int kApodizeHann = chainApodizationValue(Apodization::Hann);
inline constexpr int kApodizeHalfHann = chainApodizationValue(Apodization::HalfHann);
inline constexpr int kApodizeHalfHamming = chainApodizationValue(Apodization::HalfHamming);
inline constexpr int kApodizeKaiser = chainApodizationValue(Apodization::Kaiser);

inline constexpr int kHalfNone = halfApodizationValue(Apodization::None);
inline constexpr int kHalfHann = halfApodizationValue(Apodization::HalfHann);
inline constexpr int kHalfHamming = halfApodizationValue(Apodization::HalfHamming);
inline constexpr int kHalfBlackmanHarris = halfApodizationValue(Apodization::HalfBlackmanHarris);

// Shape parameter (beta) of the Kaiser window.
inline constexpr double kKaiserBeta = 6.0;

// ---------------------------------------------------------------- processing chain

// Transforms (`gTransformType`, the index of the "Transform" ring).
inline constexpr int kTransformNone = 0;         // "None": the record stays a transient
inline constexpr int kTransformFftMagnitude = 1; // "FFT/Magnitude"
inline constexpr int kTransformLomb = 2;         // "Non-linear/Lomb": periodogram of unevenly sampled data
inline constexpr int kTransformFftKeepZoom = 3;  // FFT that leaves hzppt and startIndex alone (no ring item)

// Start-up defaults of the chain's options.
inline constexpr int kDefaultTruncateCount = 0;
inline constexpr int kDefaultBaselineOption = 1;
inline constexpr int kDefaultApodization = kApodizeHann;
inline constexpr int kDefaultZeroFillCount = 1;
inline constexpr int kDefaultTransformType = kTransformFftMagnitude;
inline constexpr int kDefaultProcessWindowMode = 0;
inline constexpr int kDefaultFftSpeed = 0;

// One run's options of the chain's engine (processing_chain.h).
struct ProcessingOptions {
    int truncateCount = kDefaultTruncateCount; // halvings of the point count, done first (>= 0)
    Apodization apodization = apodizationFromChainValue(kDefaultApodization); // window
    int zeroFillCount = kDefaultZeroFillCount;  // doublings of the point count after the window (>= 0)
    int transformType = kDefaultTransformType;  // transform, kTransform* (others: none)
    int windowMode = kDefaultProcessWindowMode; // 1 "Window Between Cursors": no truncation; 0 otherwise
    bool timeFft = kDefaultFftSpeed != 0;       // trace the real FFT's time (the FFTSPEED setting)
    // "Baseline Correct": true removes the transient's DC offset before the window (for
    // two-channel data each channel's mean, before their gain balance); false leaves the
    // offset in (two-channel data are still gain-balanced).
    bool baselineCorrect = kDefaultBaselineOption != 0;
};

// ---------------------------------------------------------------- phasing searches

// Start-up defaults of the phase constant search's fixed window, in data points (> 0, low below high).
inline constexpr int kDefaultPhaseOptFreqLow = 300000;
inline constexpr int kDefaultPhaseOptFreqHigh = 1800000;

// Window holding the background transient of "Subtract Background File"; -1 when none.
inline constexpr int kDefaultBackgroundSlot = -1;

// ---------------------------------------------------------------- excitation values

// Excitation values typed by the user in place of those of the data file's experiment script.
struct ManualExcitationValues {
    double lowFrequency = 0.0;       // chirp start frequency, Hz (>= 0)
    double highFrequency = 0.0;      // chirp end frequency, Hz (>= 0)
    double sweepRate = 0.0;          // sweep rate magnitude, Hz/us (> 0 for a sweep duration)
    double delayMs = 0.0;            // total delay from excitation end to detection, ms (>= 0)
    double detectionBandwidth = 0.0; // Hz (>= 0)
    int splitPoint = 0;              // data point used in place of a test frequency (>= 0)
};
inline constexpr int kDefaultManualExcitation = 0;

// Where the script readers of excitation_script.h take the excitation from.
struct ExcitationSource {
    bool useManual = kDefaultManualExcitation != 0; // the typed values instead of the file's script
    ManualExcitationValues manual;                  // the typed values; read only with useManual
};

// ---------------------------------------------------------------- absorption-mode pipeline

// Transform modes ("Process Control" value).
inline constexpr int kPipelineNoTransform = 0;      // "None"
inline constexpr int kPipelineMagnitude = 1;        // "FFT (magnitude)"
inline constexpr int kPipelineAbsorption = 2;       // "FFT (absorption)"
inline constexpr int kPipelineComplexDivision = 3;  // "FFT - Complex Division" (both items)
inline constexpr int kPipelineTransferFunction = 4; // no ring item

// The options of one run of the absorption-mode pipeline (absorption_pipeline.h), as the
// "Phasing the Data" panel holds them; the defaults are the panel's. Switches are 0 or 1.
struct PipelineOptions {
    int subtractBackground = 0;                      // "Subtract Background File"
    int removeDc = 1;                                // "Zero DC Offset"
    Apodization apodization = Apodization::HalfHann; // "Apodization" (a half window, or none)
    int processMode = kPipelineAbsorption;           // "Process Control": kPipeline*
    int truncations = kDefaultTruncateCount;         // "Truncations": halvings of the transient (>= 0)
    int zeroFills = kDefaultZeroFillCount;           // "Zerofills": doublings after the window (>= 0)
    int excludeExcite = 0;                           // "Exclude Excite from Apod": passed to the half window
    int autoZeroData = 0;                            // "Auto Zero Data File"
    int autoZeroExcite = 0;                          // "Auto Zero Excite File"
    int analyticalOnly = 0;                          // "Analytical Solution Only"
    int rollCorrect = 1;        // "Correct Baseline Roll": gap filling of the roll corrections
    int zoomToExcitation = 1;   // "Zoom to Excite Conditions"
    int closePanel = 1;         // "Close Panel ?"
    int thirdHarmonic = 0;      // "Phase 3 Omega"
    int dispersion = 1;         // "Display Dispersion Data": the companion takes part
    int apodizeFirst = 1;       // "Apodize Before Phasing": half window and zero fill
    double extraDataMs = 0.0;   // "Extra Time (ms)" after the excitation, data transient (>= 0)
    double extraExciteMs = 0.0; // "Extra Time (ms)" before the end of the excitation, companion
    int batch = 0;              // "B": stop after the absorption transform
    int manual = 0;             // "M": whole-spectrum band, no curve, manual-phasing panels
    int tarsksPolarity = 0;     // "Tarsk's Polarity": reverses the analytical constant's sign
    int tarsksWay = 1;          // "Tarsk's Algorithm": start-referenced curve with the duration
    int inverse = 0;            // "I": pre-phase and transform back to the time domain
    int special = 0;            // "Special": the record's relativeX joins the extra-point offset
    int debug = 0;              // "Debug": trace lines of the search
    int alwaysAsk = 0;          // "T2": always prompt for the phase parameters
    int simple = 0;             // "Simple": the simple phasing instead
    int test = 0;               // "T": prompt when the parameters are insufficient; zoom to them
    double scoreHigh = -1.0;    // "Score Freq Range": carried by the search jobs, not used
    double scoreLow = -1.0;
    std::int64_t skipPoints = 0;          // "Skip Data Points" (0 .. half the transient)
    int iterateC = 1;                     // "Iterate C ": passed to the simple phasing
    int showPhase = 0;                    // "Show Phase"
    bool timeFft = kDefaultFftSpeed != 0; // trace the FFTs' times (the FFTSPEED setting)
};

// The excitation that the half window of "Exclude Excite from Apod" leaves alone: its duration
// and the bandwidth of the window being phased. A duration of 0 or below (or not a number)
// windows from the first sample.
struct HalfWindowExcitation {
    double exciteTime = 0.0; // s
    double bandwidth = 0.0;  // Hz (>= 0)
};

// ---------------------------------------------------------------- one-pass absorption phasing

// How the constant term is found (`method`, the "Phase Calculation Method" ring).
inline constexpr int kPhaseByConstantSearch = 0; // "Constant Term Iteration"
inline constexpr int kPhaseAnalytical120 = 1;    // analytical constant of the 120-degree cell
inline constexpr int kPhaseAnalytical90 = 2;     // analytical constant of the 90-degree cell

// The options of phaseTransientToAbsorption (absorption_phasing.h); the defaults are those the
// "Absorption Mode Controls" panel starts with.
struct AbsorptionPhasingOptions {
    bool removeDc = true;                            // subtract the mean of the transient first
    Apodization apodization = Apodization::HalfHann; // a half window, or none
    int zeroFills = kDefaultZeroFillCount;           // doublings of the transient (0 none, >= 0)
    int method = kPhaseByConstantSearch;             // kPhaseBy*/kPhaseAnalytical*
    double harmonic = 1.0;                           // h: 1, or 3 at the third harmonic
    bool reversePolarity = false;                    // reverses the sign of the analytical constant
    bool rollInterpolation = true;
    // Added to the delay: the record's stored correction (relativeX, s) when it is used, and
    // the D term (s) when useDTerm is set. The analytical methods take the D term in place of
    // the stored correction when both are given.
    double storedDelayCorrection = 0.0;
    bool useDTerm = false;
    double dTerm = 0.0;
    // Worker slots of the constant search (gWorkerCount; 1 .. 8 are used).
    int workerCount = 1;
    bool timeFft = kDefaultFftSpeed != 0; // trace the FFT's time (the FFTSPEED setting)
};

// ---------------------------------------------------------------- simple phasing

// The options of simplePhaseTransient (simple_phasing.h).
struct SimplePhasingOptions {
    bool rollCorrection = false;   // "Correct Baseline Roll"
    bool alternativeModel = false; // "Tarsk's Algorithm": start-referenced, delay + excitation duration
    bool iterateC = false;         // search the constant over whole degrees
    int acquiredPoints = 0;        // P of the truncation (>= 0); 0 = no script read, nothing is cut
};

// ---------------------------------------------------------------- phase seeker

// The grid search of the Phase Seeker (phase_seeker.h), from the PHASESEEK panel; the defaults
// are the panel's.
struct PhaseSeekOptions {
    double lowerDelay = 0.0;         // "Lower Delay (ms)", in s here; either end may be the smaller
    double upperDelay = 0.0;         // "Upper Delay", s
    int delayPoints = 10;            // "Delay Pts": steps of the delay (Pts + 1 delays; < 0: no search)
    double lowerSweep = 0.0;         // "Lower SR (Hz/us)"; either end may be the smaller
    double upperSweep = 0.0;         // "Upper Sweep", Hz/us
    int sweepPoints = 10;            // "Sweep Pts": steps of the rate (Pts + 1 rates)
    int centrePoint = 0;             // "Center Point" c, a data point of the spectrum
    int lowerSpread = 0;             // "Lower Spread": the window starts at c - Lower (>= 0 inside)
    int upperSpread = 0;             // "Upper Spread": the window ends before c + Upper
    double fit = 0.05;               // "Fit Parameter": threshold as a fraction of the largest magnitude
    double initialFrequency = 0.0;   // "Initial Excite Frequency", Hz
    double finalFrequency = 0.0;     // "Final Excite Frequency", Hz; reference of the quadratic term
    double initialConstantDeg = 0.0; // "Initial Constant Deg": the constant applied without iteration
    bool iterateConstant = false;    // "Iterate Constant Term": search whole degrees at every grid point
};

// ---------------------------------------------------------------- standard phasing

// The options of standardPhaseTransient (phase_fix.h), from the phase-fix panel.
struct StandardPhasingOptions {
    bool withoutModel = false;   // data-storage mode 1: no phase model, the whole spectrum scored at T = 0
    double dTerm = 0.0;          // D, rad/Hz, added to the phase as D f ("Use D" on; 0 otherwise)
    bool writeModelTerms = true; // write secondOrderPhase and firstOrderPhase into the record
    bool traceModel = false;     // trace the model's values and the roll correction
    int workerCount = 1;         // worker slots of the constant search (gWorkerCount; 1 .. 8 are used)
    bool timeFft = kDefaultFftSpeed != 0; // trace the FFT's time (the FFTSPEED setting)
};
