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
