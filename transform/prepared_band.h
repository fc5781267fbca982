#pragma once
// A band of a phased spectrum made ready for scoring many constants with the constant-phase
// search's scorer (transform/phase_search.h): the band's absorption and dispersion at C = 0 are
// formed once, so each constant costs a rotation per point, not a sine and a cosine.
#include "transform/phase_search.h"

class PreparedBand {
public:
    // count points of re, im and phase (the phase curve without the constant); threshold T.
    PreparedBand(const float* re, const float* im, const double* phase, int count, double threshold) {
        preparePhaseWorkerBand(band_, re, im, phase, count, threshold);
        band_.workspace = &workspace_;
        band_.resultIndex = 0;
        band_.busyIndex = 0;
    }
    PreparedBand(const PreparedBand&) = delete;
    PreparedBand& operator=(const PreparedBand&) = delete;

    // Sum of a^2 over the band's points whose absorption a at constant (rad) exceeds T.
    double score(double constant) {
        band_.constant = constant;
        workspace_.workerBusy[0].store(1, std::memory_order_relaxed);
        ScorePhase0(&band_);
        return workspace_.scores[0];
    }

private:
    PhaseWorkerRecord band_;
    PhaseSearchWorkspace workspace_;
};
