#pragma once
// Options of the charge-state and deconvolution tools of the displayed trace, with their
// defaults. The commands fill them from the Deconvolute Options and Transform Options panels;
// a run works on its own copy.

// How a deconvolution run decides the charge of a candidate peak.
enum class ChargeMethod {
    WellResolved,   // resolved isotope peaks 1.00335/z apart (Spectrum > Deconvolute > Well Resolved)
    PoorlyResolved, // neighbouring charge states of one neutral mass (Poorly Resolved)
    Mixed,          // both scores added (Mixed)
};

// The significance multiple before Deconvolute Options has been shown once.
inline constexpr double kDefaultSignificanceMultiple = 4.0;
// Transform Options: the upper mass limit in kDa and the mass accuracy in ppm, as the panel
// starts (the accuracy is in force before the panel has been shown once).
inline constexpr double kDefaultUpperMassLimitKDa = 50.0;
inline constexpr double kDefaultMassAccuracyPpm = 100.0;

struct DeconvOptions {
    // Which charge decision the run uses.
    ChargeMethod method = ChargeMethod::Mixed;
    // A candidate is significant while its height above the local mean is at least this
    // many local standard deviations ("S/N Threshold" of Deconvolute Options: 1.0 to 25.0).
    double significanceMultiple = kDefaultSignificanceMultiple;
    // Poorly Resolved only: charges are scored up to upper limit / m/z + 1 ("Upper Mass
    // Limit (kDa)", 0 to 1000).
    double upperMassLimitKDa = kDefaultUpperMassLimitKDa;
    // Width of the height look-up around an expected charge state, ppm of its m/z ("Mass
    // Accuracy (ppm)", 0 to 1000).
    double massAccuracyPpm = kDefaultMassAccuracyPpm;
};

// ---------------------------------------------------------------- isotope model

// Options of the isotope model, the charge estimate and the cluster fit (Analyze > Spectrum
// Properties...). The commands read them from that panel; a run works on its own copy.
inline constexpr int kDefaultMixtureOn = 0;
inline constexpr int kDefaultMoleculeType = 0;
inline constexpr int kDefaultMaxCharge = 10;
inline constexpr int kDefaultMixtureShift = 0;
inline constexpr double kDefaultMixtureRatio = 1.0;
inline constexpr double kDefaultMixtureOffset = 1.0;

struct IsotopeModelOptions {
    // 1 adds a second, shifted copy of the pattern, weighted by 1/mixtureRatio ("Mixture":
    // 0 or 1).
    int mixtureOn = kDefaultMixtureOn;
    // The isotope model ("Molecule Type"): 0 the averagine table; 1 and 2 binomial models
    // over an equivalent carbon count. The cluster fit numbers them 1 RNA, 2 DNA; the look-up
    // of the averagine module (distrib_calculation) keeps its own numbering, 1 DNA, 2 RNA.
    int moleculeType = kDefaultMoleculeType;
    // Highest charge the charge estimate considers; its score arrays hold 6 x maxCharge
    // entries ("Maximum Charge": 1 to 100).
    int maxCharge = kDefaultMaxCharge;
    // Isotope steps between the two copies of a mixture ("Mixture Shift"); every model
    // computation puts it back to 0 before it starts, so it is always 0 when read.
    int mixtureShift = kDefaultMixtureShift;
    // Weight divisor of the second copy of a mixture ("Mixture Ratio": 0.01 to 1000).
    double mixtureRatio = kDefaultMixtureRatio;
    // Whole isotope steps at which the second copy starts in the binomial list ("Mixture
    // Offset": 1 to 100, truncated).
    double mixtureOffset = kDefaultMixtureOffset;
};

// ---------------------------------------------------------------- automatic deisotoping

// Parameters of an automatic deisotoping run (THRASH) over the whole m/z axis.
inline constexpr double kThrashFirstWindow = 20.0;
inline constexpr double kThrashLastWindow = 1000000.0;
inline constexpr double kThrashMinSignalToNoise = 3.0;
inline constexpr double kThrashFirstFitAcceptance = 0.9;
// A cluster is reported (and subtracted) only above this reliability: the first-fit
// acceptance level, as convert_FOM_to_RL never exceeds 1.
inline constexpr double kThrashMinReliability = 0.9;
inline constexpr int kThrashMaxClusters = 1000;
inline constexpr int kThrashHighestCharge = 2000;
inline constexpr double kThrashMaxMass = 1000000.0;

struct ThrashOptions {
    // Start of the walk and the lowest window start of a step back (m/z, >= 0).
    double firstWindow = kThrashFirstWindow;
    // The walk ends when the window start exceeds this m/z.
    double lastWindow = kThrashLastWindow;
    // Window trigger, fit threshold and subtraction threshold (capped at 1.5) (> 0).
    double minSignalToNoise = kThrashMinSignalToNoise;
    // A first fit at least this reliable skips the charge scan (0 to 1).
    double firstFitAcceptance = kThrashFirstFitAcceptance;
    // A cluster is reported only above this reliability (0 to 1).
    double minReliability = kThrashMinReliability;
    // The run ends after this many clusters (1 to 1000000).
    int maxClusters = kThrashMaxClusters;
    // Highest charge of the charge scan (1 to 2000).
    int highestCharge = kThrashHighestCharge;
    // Largest neutral mass; lowers the highest charge of the scan (Da, > 0).
    double maxMass = kThrashMaxMass;
};
