#pragma once
// The spectrum record (one loaded data set) and the spectrum slot (one spectrum window).
// The table of kSpectrumSlotCount spectrum windows and the current one are program state
// (program/spectrum_state.h).
//
// A record is a plain structure copied by value wherever a private snapshot is needed.
// Its arrays are shared-ownership arrays: a copy shares them, nothing is freed by hand,
// and "releasing" an array means resetting the record's reference to it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/signal/array.h"
#include "spectrum/calibrant_record.h"
#include "spectrum/kendrick_record.h"
#include "spectrum/peak_record.h"
#include "spectrum/walking_cal_region.h"

// Domain codes (`domain`).
inline constexpr std::int32_t kDomainTransient = 0; // time-domain transient
inline constexpr std::int32_t kDomainFrequency = 1; // frequency-domain spectrum (magnitude or absorption)
inline constexpr std::int32_t kDomainFrequencyFile =
    2;                                                 // frequency-domain spectrum read from a frequency file
inline constexpr std::int32_t kDomainXyList = 3;       // x/y list (peak sticks, laboratory text formats)
inline constexpr std::int32_t kDomainChromatogram = 4; // LC-MS chromatogram (total ion current per scan)
inline constexpr std::int32_t kDomainMassList = 5;     // vendor mass list

// File-type codes (`fileType`).
inline constexpr std::int32_t kFileTypeNative =
    0; // data-station and own files, and every layout without a code
inline constexpr std::int32_t kFileTypeOdyssey = 1;
inline constexpr std::int32_t kFileTypeBruker = 2;   // switches the law to the Bruker forms
inline constexpr std::int32_t kFileTypePeakList = 3; // peak-list file opened through File > Open
inline constexpr std::int32_t kFileTypeThermoRaw = 4;

// Calibration types (`calType`).
inline constexpr std::int32_t kCalTwoTerm = 0;
inline constexpr std::int32_t kCalQuadratic = 1;
inline constexpr std::int32_t kCalNone = 2;
inline constexpr std::int32_t kCalThreeTerm = 3;
inline constexpr std::int32_t kCalWalking = 4;
inline constexpr std::int32_t kCalWalkingQuick = 5; // walking calibration stored by the quick calibration

// Defaults of a reset record.
inline constexpr std::int32_t kDefaultPointCount = 16384;
inline constexpr double kDefaultBandwidth = 1000000.0;
inline constexpr double kDefaultCalA = 47536770.867829;
inline constexpr double kDefaultCalB = -3379711463.376564;
inline constexpr double kDefaultTrapVoltage = 1.0;
inline constexpr const char* kUnknownText = "Unknown";

// Sizes of the header text fields. A header value longer than its field is cut
// to the size less one; the path is never cut.
inline constexpr std::size_t kCollectedOnSize = 100;
inline constexpr std::size_t kProjectCodeSize = 10;
inline constexpr std::size_t kCollectedBySize = 102;

inline constexpr int kSpectrumSlotCount = 32;

struct SpectrumRecord {
    // ---- Arrays (owned by the record, shared with its copies)
    sig::FloatArray samples;        // the data, pointCount long
    sig::FloatArray thrashResidual; // working copy of samples during the automatic isotope-cluster fit
    sig::DoubleArray xData;         // explicit x axis of domains 3, 4 and 5
    sig::Array<PeakRecord> peaks;   // current peak list, peakCount long
    sig::Array<KendrickRecord> kendrickEven; // peaks of even nominal Kendrick mass, kendrickEvenCount long
    sig::Array<KendrickRecord> kendrickOdd;  // peaks of odd nominal Kendrick mass, kendrickOddCount long
    sig::DoubleArray data64; // float64 sample block ("Storage Type: double"), first block of two-trace data
    sig::DoubleArray data64Second; // second float64 block of two-trace data
    sig::FloatArray phasedRe;      // real half of the phased transform
    sig::FloatArray phasedIm;      // imaginary half of the phased transform
    sig::DoubleArray phaseCurve;   // phase angle in rad per point
    sig::FloatArray baselineArray; // per-point baseline of a vendor mass list
    sig::FloatArray noiseArray;    // per-point noise of a vendor mass list
    sig::FloatArray snArray;       // per-point S/N of a vendor mass list

    // ---- Phase terms
    double zeroOrderPhase = 0.0;       // constant phase C, rad
    double firstOrderPhase = 0.0;      // first-order term (the stored delay)
    double secondOrderPhase = 0.0;     // second-order term (the stored sweep rate)
    std::int32_t zeroOrderDegrees = 0; // zeroOrderPhase in whole degrees, rounded to nearest
    std::int32_t phasedIntercept = 0;  // "Phased_Intercept=" value
    std::int32_t phasedDatacount = 0;  // "Phased_Datacount=" value

    // ---- Re-phasing and frequency-file bookkeeping
    sig::DoubleArray rephaseDTerms;   // D term per re-phase section
    sig::IntArray rephaseStarts;      // first point of each re-phase section
    sig::IntArray rephaseEnds;        // last point of each re-phase section
    std::int32_t rephaseSections = 0; // number of re-phase sections
    std::int32_t scoreCount = 0;      // length of the optional A/B score grid of a frequency file
    sig::DoubleArray scores;
    sig::DoubleArray scoreA;
    sig::DoubleArray scoreB;
    std::int32_t fileTruncations = 0; // "Truncations:" of a frequency file
    std::int32_t fileZerofills = 0;   // "Zerofills:" of a frequency file
    std::int32_t rephased = 0;        // 1 once the data were re-phased by sections
    std::int32_t phased = 0;          // 1 for phased data and for two-trace data
    std::int32_t peakCount = 0;       // entries in peaks

    // ---- Peak picking and S/N
    double pickStartMz = 0.0; // m/z range of the last peak pick
    double pickEndMz = 0.0;
    double pickPeakThreshold = 0.0; // thresholds of the last peak pick
    double pickNoiseThreshold = 0.0;
    std::int64_t pickFirstIndex = 0; // point range of the last peak pick
    std::int64_t pickLastIndex = 0;
    std::int32_t snOverride = 0; // 1: S/N = (abundance - snBaseline) / snSigma
    double snSigma = 0.0;
    double snBaseline = 0.0;

    // ---- Acquisition
    std::int32_t domain = 0;         // domain code
    std::int32_t pointCount = 0;     // number of points in samples
    std::int32_t acquiredCount = 0;  // points actually stored when fewer than pointCount; 0 = all
    double bandwidth = 0.0;          // Hz; the sampling rate is twice this
    std::int32_t detectMode = 0;     // frequency-axis mode 0 to 3
    double referenceFrequency = 0.0; // heterodyne reference frequency, Hz

    // ---- Calibration
    std::int32_t calType = 0; // calibration type 0 to 5
    double calA = 0.0;
    double calB = 0.0;
    double calC = 0.0;
    double calD = 0.0;
    double calE = 0.0;
    sig::Array<WalkingCalRegion> walkRegions; // walkRegionCount long
    sig::Array<CalibrantRecord> calibrants;   // calibrantCount long
    std::int64_t calibrantCount = 0;
    sig::Array<std::int64_t> calibrantPeakIndexes; // calibrantPeakIndexCount long
    std::int64_t calibrantPeakIndexCount = 0;
    std::int32_t calApplied = 0; // 1 after a two-term calibration was applied to the peak list
    std::int32_t walkRegionCount = 0;
    double walkFirstFreq = 0.0; // frequencies of the first and last calibrant
    double walkLastFreq = 0.0;
    std::int32_t walkTerms = 0;           // "Walking Calibration Number of Terms ="
    std::int32_t walkRegionCountCopy = 0; // second copy of the region count (read by the recall panel)
    double trapVoltage = 0.0; // V; |V| enters the law, the sign is the ion polarity (>= 0 positive)
    double detectTime = 0.0;  // "Data Detected at (seconds):", s

    // ---- Texts and origin
    std::string path;                // the data file's path (also the window title)
    std::int32_t quadRoot = 0;       // root choice of the three-term vendor law; stays 0
    std::int32_t thrashRunning = 0;  // 1 while the automatic isotope-cluster fit runs
    std::int32_t thrashPlotMode = 0; // one-shot display mode of the cluster view
    std::int32_t magnitudeData = 0;  // 1: the frequency-domain display starts its y range at 0
    double parentMass = 0.0;         // "Parent Mass:"
    std::string collectedOn;         // "Data Collected on " text (kCollectedOnSize)
    std::string projectCode;         // "Project Code = " text (kProjectCodeSize)
    std::string collectedBy;         // "Data Collected by " text (kCollectedBySize)
    std::string comment;   // free comment (e.g. "Sum of %i Files" of a co-added set); stored, not shown
    std::int32_t date = 0; // "Date: " value
    double batchNoiseThreshold = 0.0; // thresholds of a frequency-file batch run
    double batchPeakThreshold = 0.0;
    std::int32_t fileType = 0;         // file-type code
    sig::Array<std::string> lcmsFiles; // per-scan peak-list files of a chromatogram, lcmsFileCount long
    std::int32_t parentSlot = 0; // slot this window was derived from; -1 for a window opened from a file
    std::int32_t lcmsFileCount = 0;

    // ---- Processing applied
    std::int32_t truncations = 0;     // halvings of the transient applied
    std::int32_t apodization = 0;     // window function applied
    std::int32_t dcRemoved = 0;       // 1 after the DC offset was removed
    std::int32_t zerofills = 0;       // zero fills applied
    std::int32_t expcount = 0;        // number of scans summed into the data
    std::int32_t batchGroup = 0;      // file-group index of the batch statistics
    std::int64_t skipPoints = 0;      // "Skip Data Points" of the absorption-mode pipeline
    std::int32_t timeShiftPoints = 0; // samples dropped by the time shift of a transient

    // ---- Excitation and stored phase parameters (-1.0: the file gave no value)
    double exciteDuration = 0.0;     // "Excite Duration:"
    double initialFrequency = 0.0;   // excitation start frequency, Hz
    double finalFrequency = 0.0;     // excitation end frequency, Hz
    double sweepRate = 0.0;          // excitation sweep rate
    double phaseDelay = 0.0;         // "Optimized Delay:"
    double detectionBw = 0.0;        // "Detection BW:"; <= 0 means use bandwidth
    double optimizedConstant = 0.0;  // "Optimized Constant:", rad
    double initialConstant = 0.0;    // "Initial Constant:", rad
    std::int32_t bandStartIndex = 0; // excitation band in points
    std::int32_t bandEndIndex = 0;
    std::int32_t usePhaseDelayF = 0;     // "Use Phase Delay F:"
    std::int32_t hasPhaseParameters = 0; // 1 once a "Phase Parameters:" line was read
    std::int32_t dataStorageMode = 0;    // "Data Storage Mode:"
    double phaseScoreThreshold = 0.0;    // 0.05 x the band maximum, for the constant-phase search
    double relativeX = 0.0;              // "RelativeX:" delay correction, s; used only when > -0.99
    double bestPhaseScore = 0.0;         // best score of the constant-phase search

    // ---- Load state and zoom window
    std::int32_t dataLoaded =
        0; // 0 after reset, 1 sample block read, 3 walking block read from a frequency file
    std::int32_t zoomValid = 0;        // 1 once the zoom window is computed
    std::int32_t zoomCount = 0;        // points in the zoom window ("Zoomcount:")
    std::int32_t startIndex = 0;       // first point of the zoom window ("Start Index:")
    double hzppt = 0.0;                // Hz per point
    double lowFreq = 0.0;              // low frequency of the excitation band ("lowfreq:")
    double highFreq = 0.0;             // high frequency of the excitation band ("highfreq:")
    std::int32_t kendrickPanelTop = 0; // position of the Kendrick panel; -1 = not placed yet
    std::int32_t kendrickPanelLeft = 0;
    std::int32_t kendrickOddCount = 0;  // entries in kendrickOdd
    std::int32_t kendrickEvenCount = 0; // entries in kendrickEven
};

// x-axis modes of a spectrum window (SpectrumSlot::xAxisMode): what the x axis shows.
inline constexpr std::int32_t kAxisPoint = 0;        // data point
inline constexpr std::int32_t kAxisTime = 1;         // time, ms
inline constexpr std::int32_t kAxisMz = 2;           // m/z
inline constexpr std::int32_t kAxisFrequency = 3;    // frequency, Hz
inline constexpr std::int32_t kAxisChromatogram = 4; // LC-MS chromatogram, scan number
inline constexpr std::int32_t kAxisPeakList = 5;     // peak sticks of a peak-list window
inline constexpr std::int32_t kAxisXArray = 6;       // the record's own x array

// Gives the acquisition defaults; arrays and all other fields are left as they are.
void Set_Default_Parameters(SpectrumRecord& record);

// Clears the re-phased flag and releases the three re-phase arrays. Returns 0.
int InitializeRephase(SpectrumRecord& record);

// Clears what a record must not carry over into a new window: the re-phased flag and the
// three re-phase arrays, the S/N override with its sigma and baseline, and the remembered
// place of the Kendrick panel (-1: not placed yet).
void clearNewSpectrumFields(SpectrumRecord& record);

// Copies point count, domain, bandwidth, A, B, detect mode, trap voltage, reference
// frequency, detection time and path from source to target; the target's type becomes 0.
void TransferParametersfromSpectrum(const SpectrumRecord& source, SpectrumRecord& target);

// Fills walking region `index` with the placeholder values (doubles 1.0, calibrant
// indexes -1, 2 terms, trap voltage 200.0). Returns 0, or -1 when the region does not exist.
int SetDefaultWalkingCalVals(SpectrumRecord& record, int index);
