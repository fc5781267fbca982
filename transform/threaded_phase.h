#pragma once
// The constant search of the phase-parameter panel: the three-stage constant-phase search
// (phase_search.h) over the stored band of a phased record, reading its phase curve.
#include "spectrum/spectrum_record.h"
#include "transform/phase_search.h"

// Clears the record's hasPhaseParameters and initialConstant, then searches the constant over
// points bandStartIndex .. bandEndIndex - 1 of phasedRe, phasedIm and phaseCurve (clipped to
// what the record holds; an empty band still runs every job, each scoring 0), with the record's
// phaseScoreThreshold as stored and its sweep rate and delay as the jobs' copies, in the
// caller's workspace. Nothing is applied to the record; the result is the search's best
// constant. ThreadedPhase (transform/commands/phase_model_commands.h) runs it on the phase
// window.
PhaseSearchResult threadedPhaseSearch(SpectrumRecord& record, int workerCount,
                                      PhaseSearchWorkspace& workspace,
                                      const PhaseScorer& scorer = ScorePhase0);
