#pragma once
// Noise of m/z windows on pool threads: each job estimates one window's noise as CalculateNoise
// does (levels spaced by the standard deviation / half the window width), stores level, width
// and the job's identifier in its entry of a result table the caller owns, and then clears its
// busy flag (release), which the caller tests (acquire). Eight identical workers, one per flag.
// Nothing schedules them in the delivered program.
#include <atomic>

#include "spectrum/spectrum_record.h"

// One entry of the result table.
struct NoiseCalResult {
    double level = 0.0; // noise level, sample units
    double width = 0.0; // noise width (half width at half maximum), sample units
    int id = 0;         // the identifier of the job that stored it
};

// One job: the window centre +- windowWidth / 2 (m/z) of the record's samples.
struct NoiseCalJob {
    SpectrumRecord record;                  // the spectrum (a copy: it shares the arrays)
    double centreMz = 0.0;                  // window centre, m/z
    double windowWidth = 0.0;               // window width, m/z
    int id = 0;                             // identifier stored with the result
    int resultIndex = 0;                    // entry of results that receives it
    NoiseCalResult* results = nullptr;      // the caller's result table
    std::atomic<int>* workerBusy = nullptr; // the caller's busy flags (at least 8)
};

// Worker k stores its result and clears workerBusy[k]. Each returns 0.
int NoiseCalThread0(NoiseCalJob* job);
int NoiseCalThread1(NoiseCalJob* job);
int NoiseCalThread2(NoiseCalJob* job);
int NoiseCalThread3(NoiseCalJob* job);
int NoiseCalThread4(NoiseCalJob* job);
int NoiseCalThread5(NoiseCalJob* job);
int NoiseCalThread6(NoiseCalJob* job);
int NoiseCalThread7(NoiseCalJob* job);
