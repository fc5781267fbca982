/*
 * Takes one spectrum record from transient to calibrated peak list: transform, noise thresholds,
 * peak search, Kendrick series, formula of the series' first member, CH2 ladder, two-term fit.
 * Each step reads what earlier ones left in the record and in RoadResult, and a false return ends
 * the road. That return means a failure when failedStep was set, and otherwise a stop the options
 * asked for. After a stop before the assignment the caller can go on with resumeProcessRoad, which
 * needs the same record and result. The new calibration reaches the record only in the last step,
 * but the earlier steps have by then already changed its peaks, Kendrick blocks and calibrant
 * marks.
 */
#include "batch/process_road.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "formula/hit_assignment.h"
#include "formula/quick_calibration.h"
#include "platform/os/c_locale.h"
#include "platform/os/trace.h"
#include "platform/signal/vector_stats.h"
#include "spectrum/calibration_law.h"
#include "transform/processing_chain.h"

namespace {

// Bounds the loops over peaks by both the count and the storage: a count of 50 with 30 stored
// peaks gives 30, a negative count gives 0.
int peaksHeld(const SpectrumRecord& record) {
    return std::clamp<int>(record.peakCount, 0, static_cast<int>(record.peaks.size()));
}

// Stops the run at step with the message the sink is given (none when title is empty).
void fail(RoadResult& result, RoadStep step, ReportSink& sink, std::string_view title = {},
          std::string_view text = {}) {
    result.failedStep = step;
    // An untitled failure leaves only failedStep behind, so a caller has to look at that field and
    // not wait for a message.
    if (title.empty())
        return;
    result.failureTitle = title;
    result.failureText = text;
    sink.message(title, text);
}

// What writing a composition into the series traces (messages without a title) goes to the
// trace lines; what it tells the user goes to the road's sink.
class AssignmentSink final : public ReportSink {
public:
    // Only a reference is kept, so the user's sink must outlive this object.
    explicit AssignmentSink(ReportSink& user) : user_(user) {}
    void message(std::string_view title, std::string_view text) override {
        if (title.empty())
            os::trace("%.*s", static_cast<int>(text.size()), text.data());
        else
            user_.message(title, text);
    }

private:
    ReportSink& user_;
};

// A row of the Kendrick list as the series search reads it back from the line's text, with
// the record it names (its number within its block, from 1, and the block).
struct ListRow {
    // The default number 0 names no record, since numbers within a block start at 1.
    KendrickSearchRow search;
    int number = 0;
    int oddEven = 0;
};

// Values come from the printed text, so the m/z carries only the decimals the list shows. The
// field positions 0, 1, 2, 5 and 8 must stay in step with the columns kendrickListLines writes.
ListRow readListLine(const KendrickListLine& line) {
    ListRow row;
    if (line.kind != KendrickListLine::Kind::Record)
        return row;
    auto number = [&line](std::size_t field) { return os::strtodC(line.fields[field].c_str(), nullptr); };
    row.search.data = true;
    row.number = kendrickRoundNearest(number(0));
    row.search.mz = static_cast<float>(number(1));
    row.search.relAbundance = static_cast<float>(number(2));
    row.oddEven = kendrickRoundNearest(number(5));
    row.search.series = kendrickRoundNearest(number(8));
    return row;
}

// Number 1 is element 0 of its block. The pointer leads into the record's own Kendrick array and
// holds only until that array is replaced; a line that is no record, or a number outside the
// block, gives null.
const KendrickRecord* rowRecord(const SpectrumRecord& record, const ListRow& row) {
    if (!row.search.data)
        return nullptr;
    const sig::Array<KendrickRecord>& block = row.oddEven != 0 ? record.kendrickOdd : record.kendrickEven;
    const int count = std::clamp<int>(row.oddEven != 0 ? record.kendrickOddCount : record.kendrickEvenCount,
                                      0, static_cast<int>(block.size()));
    if (row.number < 1 || row.number > count)
        return nullptr;
    return &block[static_cast<std::size_t>(row.number - 1)];
}

bool transformStep(SpectrumRecord& record, const RoadOptions& options, RoadResult& result, ReportSink& sink) {
    // A record that is already a spectrum passes straight through, and result.transformed is not
    // set.
    if (record.domain != kDomainTransient)
        return true;
    processTransient(record, options.processing, sink);
    // Success is judged by the record having left the transient domain, not by a return value.
    if (record.domain == kDomainTransient) {
        fail(result, RoadStep::Transform, sink);
        return false;
    }
    result.transformed = true;
    return true;
}

bool noiseStep(SpectrumRecord& record, const RoadOptions& options, RoadResult& result, ReportSink& sink) {
    if (!roadNoiseWindowPoints(record, options.noiseWindow, result.noiseFirst, result.noiseLast)) {
        fail(result, RoadStep::NoiseWindow, sink, kNoiseWindowTitle, kNoiseWindowText);
        return false;
    }
    const float* noise = record.samples.data() + result.noiseFirst;
    // Both ends belong to the window, hence the + 1; roadNoiseWindowPoints has made sure of at
    // least two points.
    const std::size_t n = result.noiseLast - result.noiseFirst + 1;
    result.noiseMean = sig::mean(noise, n);
    result.noiseSigma = sig::stdDev(noise, n);
    record.snOverride = 1;
    record.snSigma = result.noiseSigma;
    record.snBaseline = result.noiseMean;
    // With mean 2, sigma 0.5, thresholdSigmas 6 and a share of 0.5, the peak threshold is 5 and
    // the noise threshold 3.5.
    result.peakThreshold = result.noiseMean + options.thresholdSigmas * result.noiseSigma;
    result.noiseThreshold =
        result.noiseMean + options.noiseThresholdShare * options.thresholdSigmas * result.noiseSigma;
    return true;
}

bool peakStep(SpectrumRecord& record, const RoadOptions& options, RoadResult& result, ReportSink& sink) {
    ThresholdSearchOptions& search = result.searchOptions;
    // The caller's settings are copied first and their thresholds then replaced by those of the
    // noise step. As search refers into the result, the caller can see afterwards what was really
    // used.
    search = options.peakSearch;
    // The thresholds as the search settings hold them, in single precision.
    search.bySn = false;
    search.peakThreshold = static_cast<float>(result.peakThreshold);
    search.noiseThreshold = static_cast<float>(result.noiseThreshold);
    record.pickStartMz = options.peakSearch.startMz;
    record.pickEndMz = options.peakSearch.endMz;
    record.pickPeakThreshold = result.peakThreshold;
    record.pickNoiseThreshold = result.noiseThreshold;
    result.peaks = searchPeaksByThresholds(record, search, sink);
    record.peakCount = static_cast<int>(result.peaks.peaks.size());
    // Cancelling is tested before the empty list, so a user who stopped the search is not told
    // that no peaks were found.
    if (result.peaks.cancelled) {
        fail(result, RoadStep::PeakSearch, sink);
        return false;
    }
    if (record.peakCount <= 0) {
        fail(result, RoadStep::PeakSearch, sink, kNoPeaksTitle, kNoPeaksText);
        return false;
    }
    return true;
}

bool kendrickStep(SpectrumRecord& record, const RoadOptions& options, RoadResult& result, ReportSink& sink) {
    const auto n = static_cast<std::size_t>(peaksHeld(record));
    KendrickResult kendrick;
    if (analyseKendrick(std::span<const PeakRecord>(record.peaks.data(), n), options.kendrick, kendrick) !=
        0) {
        os::trace("%s\n", std::string(kKendrickAllocationErrorText).c_str());
        fail(result, RoadStep::Kendrick, sink);
        return false;
    }
    // The counts are taken before the moves below, which may leave the source arrays empty.
    record.kendrickOddCount = static_cast<int>(kendrick.odd.size());
    record.kendrickEvenCount = static_cast<int>(kendrick.even.size());
    record.kendrickEven = std::move(kendrick.even);
    record.kendrickOdd = std::move(kendrick.odd);
    result.kendrickSeries.evenSeriesStart = std::move(kendrick.evenSeriesStart);
    result.kendrickSeries.oddSeriesStart = std::move(kendrick.oddSeriesStart);
    result.kendrickSeries.evenSeriesCount = kendrick.evenSeriesCount;
    result.kendrickSeries.oddSeriesCount = kendrick.oddSeriesCount;
    // The lines are built from the record, so its new blocks and counts must be in place by now.
    result.kendrickLines = kendrickListLines(record, options.quickCalibration.mzDecimals);
    result.kendrickRows.clear();
    // Every line gives a row, whether or not it is a record, so an index into kendrickRows is also
    // an index into kendrickLines. The series and candidate steps depend on this.
    for (const KendrickListLine& line : result.kendrickLines)
        result.kendrickRows.push_back(readListLine(line).search);
    return true;
}

bool seriesStep(const RoadOptions& options, RoadResult& result, ReportSink& sink) {
    const RoadQuickCalibrationOptions& quick = options.quickCalibration;
    double low = quick.lowMass;
    double high = quick.highMass;
    const bool windowOn = kendrickMassWindowOn(low, high);
    // Without a usable mass window both limits become -1, and the rows are then taken from the
    // block around the start row instead of from a window.
    if (!windowOn)
        low = high = -1.0;
    result.series = findAbundKendrick(result.kendrickRows, quick.minSeries, windowOn, low, high, false, 0.0);
    if (result.series.sum <= 0.0) {
        fail(result, RoadStep::Series, sink, kNoSeriesTitle, kNoSeriesText);
        return false;
    }
    result.seriesRows = windowOn ? kendrickWindowRows(result.kendrickRows, result.series.startRow, low, high)
                                 : kendrickSeriesBlockRows(result.kendrickRows, result.series.startRow);
    // Sorting puts the topmost list row first, and candidateStep takes that one as the first
    // member of the series.
    std::sort(result.seriesRows.begin(), result.seriesRows.end());
    result.seriesPeaks.clear();
    // A line's value is the index of its peak in record.peaks; calibrantStep checks its range
    // before using it.
    for (const std::int32_t row : result.seriesRows)
        result.seriesPeaks.push_back(result.kendrickLines[static_cast<std::size_t>(row)].value);
    return true;
}

// The candidate formulas of the series' first member; the chosen one is written into the
// series and its mass is the base of the ladder.
bool candidateStep(SpectrumRecord& record, const RoadOptions& options, RoadResult& result, ReportSink& sink) {
    const RoadQuickCalibrationOptions& quick = options.quickCalibration;
    result.candidateRow = result.seriesRows.empty() ? 0 : result.seriesRows.front();
    if (result.kendrickLines.empty()) {
        fail(result, RoadStep::QuickCalibration, sink);
        return false;
    }
    const ListRow row = readListLine(result.kendrickLines[static_cast<std::size_t>(result.candidateRow)]);
    const KendrickRecord* member = rowRecord(record, row);
    if (member == nullptr) {
        fail(result, RoadStep::QuickCalibration, sink);
        return false;
    }
    // The m/z comes from the Kendrick record and not from the list row, whose value was rounded to
    // the printed decimals.
    result.candidateMz = member->mz;
    const int positive = record.trapVoltage > 0.0 ? 1 : 0;

    FormulaSearchRequest request;
    request.mz = result.candidateMz;
    request.ppm = quick.massAccuracyPpm;
    request.userCap1 = quick.userCap1;
    request.userCap2 = quick.userCap2;
    request.positiveFlag = positive;
    FormulaCandidateList list = searchAllFormulas(quick.formula, request);
    result.candidates = list.candidates;
    if (list.candidates.empty()) {
        fail(result, RoadStep::QuickCalibration, sink);
        return false;
    }
    // The candidate the search scores best, as the calculator shows it selected; the order
    // the list is shown in (sorted by error or not) does not choose it.
    const int position = bestScoredCandidate(list);
    result.candidatePosition = position;
    // A false here leaves failedStep alone: the candidates and the chosen position are complete,
    // and the road only waits for resumeProcessRoad.
    return options.end != RoadEnd::BeforeAssignment;
}

// The chosen candidate written into the series; its mass is the base of the ladder.
bool assignmentStep(SpectrumRecord& record, const RoadOptions& options, RoadResult& result,
                    ReportSink& sink) {
    const RoadQuickCalibrationOptions& quick = options.quickCalibration;
    const auto position = static_cast<std::size_t>(result.candidatePosition);
    // The caller may have held the result since the search, so the position and the row are
    // checked again before they are used as indices.
    if (result.candidatePosition < 0 || position >= result.candidates.size() ||
        static_cast<std::size_t>(result.candidateRow) >= result.kendrickLines.size()) {
        fail(result, RoadStep::QuickCalibration, sink);
        return false;
    }
    const ListRow row = readListLine(result.kendrickLines[static_cast<std::size_t>(result.candidateRow)]);
    const int positive = record.trapVoltage > 0.0 ? 1 : 0;
    // A copy, so the entry in result.candidates stays as the search gave it.
    FormulaCandidate chosen = result.candidates[position];
    AssignmentSink assignmentSink(sink);
    // The list numbers records from 1, the assignment counts them from 0. The hit count of the
    // list and the chosen position go in as label code and hit number.
    assign_single_hit(row.number - 1, chosen.hit, row.oddEven, chosen.hit.score,
                      singleSearchLabelCode(chosen.hit, static_cast<std::int32_t>(result.candidates.size())),
                      quick.massAccuracyPpm, positive, singleSearchHitCount(result.candidatePosition), record,
                      quick.hitAssignment, assignmentSink);
    result.theoreticalBase = chosen.hit.mass;
    return true;
}

// The calibration table of the series: its members matched to the CH2 ladder.
bool calibrantStep(SpectrumRecord& record, const RoadOptions& options, RoadResult& result, ReportSink& sink) {
    const RoadQuickCalibrationOptions& quick = options.quickCalibration;
    // Written as a negated >= so that a NaN base is refused together with a negative one.
    if (result.kendrickLines.size() < 2 || !(result.theoreticalBase >= 0.0)) {
        fail(result, RoadStep::QuickCalibration, sink);
        return false;
    }
    const int held = peaksHeld(record);
    // Marks from an earlier calibration are cleared first. The numbering further down goes by
    // calibrantFlag, so one left over would shift every calibrant after it.
    for (int i = 0; i < held; ++i) {
        PeakRecord& p = record.peaks[static_cast<std::size_t>(i)];
        p.calibrantFlag = 0;
        p.calibrantNumber = -1;
        p.theoreticalMz = -1.0;
    }
    // The end of the pick range passes through single precision, so 1000.1 limits the ladder at
    // about 1000.09998.
    const double top = std::min(quick.upMass, static_cast<double>(static_cast<float>(record.pickEndMz)));
    result.ladder = ch2Ladder(result.theoreticalBase, top);

    // The members in peak order, marked as calibrants.
    std::vector<int> members;
    for (const int peak : result.seriesPeaks)
        if (peak >= 0 && peak < held)
            members.push_back(peak);
    // Duplicates can only be removed once equal indices are neighbours: peaks 7, 3, 7, 12 become
    // 3, 7, 12. The ascending order also makes the table follow the peak list.
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    // Two constants are to be fitted, which takes at least two calibrants.
    if (members.size() < 2) {
        fail(result, RoadStep::QuickCalibration, sink, kTooFewCalibrantsTitle, kTooFewCalibrantsText);
        return false;
    }
    std::vector<CalibrationRow> table;
    for (const int i : members) {
        PeakRecord& p = record.peaks[static_cast<std::size_t>(i)];
        p.calibrantFlag = 1;
        CalibrationRow row;
        row.number = i + 1;
        row.frequency = p.frequency;
        // -1 marks a row without a rung; rows that still hold it after the matching are removed
        // before the fit.
        row.theoretical = -1.0;
        row.measured = p.mz;
        row.scaledAbundance = p.abundance;
        row.relativeAbundance = p.relAbundance;
        row.sn = p.sn;
        table.push_back(row);
    }
    // Each member takes the rung nearest to it within the mass accuracy (ppm).
    for (CalibrationRow& row : table) {
        PeakRecord& p = record.peaks[static_cast<std::size_t>(row.number - 1)];
        const int taken =
            nearestReferenceMass(row.measured, row.theoretical, result.ladder, quick.massAccuracyPpm, 1);
        // At 5 ppm a member measured at 500.001 accepts a rung within about 0.0025, so one at
        // 500.000 is taken. With none in reach the row keeps its -1.
        if (taken < 0)
            continue;
        row.theoretical = result.ladder[static_cast<std::size_t>(taken)];
        p.theoreticalMz = row.theoretical;
    }
    // Calibrants numbered in peak order; a row still without a theoretical m/z takes that of
    // the calibrant of its place.
    int q = 0;
    for (int i = 0; i < held; ++i) {
        PeakRecord& p = record.peaks[static_cast<std::size_t>(i)];
        if (p.calibrantFlag == 0)
            continue;
        // q counts flagged peaks in peak order, which is the order of the table, so it is the
        // row's place as well. Numbers are given before unmatched rows are removed, so later they
        // need not be indices into result.calibrants.
        p.calibrantNumber = q;
        if (q < static_cast<int>(table.size()) && table[static_cast<std::size_t>(q)].theoretical < 0.0 &&
            p.theoreticalMz > 0.0)
            table[static_cast<std::size_t>(q)].theoretical = p.theoreticalMz;
        ++q;
    }
    std::erase_if(table, [](const CalibrationRow& row) { return row.theoretical <= 0.0; });
    // Counted after the removal, so it covers only the calibrants that go into the fit.
    record.calibrantCount = static_cast<std::int64_t>(table.size());
    result.calibrants = std::move(table);
    if (result.calibrants.empty()) {
        fail(result, RoadStep::QuickCalibration, sink);
        return false;
    }
    // As before the assignment, a stop asked for by the options returns false without a
    // failedStep.
    return options.end != RoadEnd::BeforeFit;
}

bool fitStep(SpectrumRecord& record, RoadResult& result, ReportSink& sink) {
    double a = 0.0;
    double b = 0.0;
    // The fit is handed the sink itself, so only the step is noted here. It writes into locals,
    // and a failed fit leaves calA and calB in the result untouched.
    if (fitTwoTermCalibration(result.calibrants, record.trapVoltage, sink, a, b) != 0) {
        result.failedStep = RoadStep::Fit;
        return false;
    }
    result.calA = a;
    result.calB = b;
    result.rms = applyTwoTermToRows(result.calibrants, a, b, record.trapVoltage);
    return true;
}

void applyStep(SpectrumRecord& record, RoadResult& result) {
    record.calType = kCalTwoTerm;
    record.calA = result.calA;
    record.calB = result.calB;
    // The regions of a walking calibration are dropped along with their count, so that the
    // two-term law alone describes the record.
    record.walkRegionCount = 0;
    record.calApplied = 1;
    record.walkRegions = {};
    for (int i = 0; i < peaksHeld(record); ++i) {
        PeakRecord& p = record.peaks[static_cast<std::size_t>(i)];
        // The mass is worked out from the peak's frequency and not from its previous m/z, so
        // applying the same constants twice gives the same values.
        p.mz = twoTermMass(result.calA, result.calB, record.trapVoltage, p.frequency);
    }
    result.applied = true;
}

} // namespace

bool roadNoiseWindowPoints(const SpectrumRecord& record, const RoadNoiseWindow& window, std::size_t& first,
                           std::size_t& last) {
    // The values are taken as point numbers unless the unit is m/z, in which case both are
    // converted through the record's present calibration.
    double points[2] = {window.from, window.to};
    if (window.unit == RoadWindowUnit::Mz) {
        const double mz[2] = {window.from, window.to};
        Mass_topt(mz, points, 2, record);
    }
    // Tested before the clamp, because a NaN would pass through it and has no valid conversion to
    // an index.
    if (!std::isfinite(points[0]) || !std::isfinite(points[1]))
        return false;
    const std::size_t held =
        std::min(static_cast<std::size_t>(std::max(record.pointCount, 0)), record.samples.size());
    if (held < 2)
        return false;
    const double end = static_cast<double>(held - 1);
    // The ends may come in either order and lie past the data: with 1000 points held, 1200.7 and
    // 10.9 give 10 to 999.
    const double lo = std::clamp(std::trunc(std::min(points[0], points[1])), 0.0, end);
    const double hi = std::clamp(std::trunc(std::max(points[0], points[1])), 0.0, end);
    // A window wholly outside collapses onto one end, such as 2000 to 3000 onto point 999, and is
    // refused here. first and last are written only on success.
    if (hi - lo + 1.0 < 2.0)
        return false;
    first = static_cast<std::size_t>(lo);
    last = static_cast<std::size_t>(hi);
    return true;
}

RoadResult runProcessRoad(SpectrumRecord& record, const RoadOptions& options, ReportSink& sink) {
    RoadResult result;
    // The order is fixed by the data each step leaves for the next; || stops at the first step
    // that returns false.
    if (!transformStep(record, options, result, sink) || !noiseStep(record, options, result, sink) ||
        !peakStep(record, options, result, sink) || !kendrickStep(record, options, result, sink) ||
        !seriesStep(options, result, sink) || !candidateStep(record, options, result, sink))
        return result;
    resumeProcessRoad(record, options, result, sink);
    return result;
}

void resumeProcessRoad(SpectrumRecord& record, const RoadOptions& options, RoadResult& result,
                       ReportSink& sink) {
    // Always begins with the assignment, even when the road had stopped later, just before the
    // fit. BeforeAssignment is not tested from here on, so the options of the first run can be
    // passed again unchanged.
    if (!assignmentStep(record, options, result, sink) || !calibrantStep(record, options, result, sink) ||
        !fitStep(record, result, sink))
        return;
    applyStep(record, result);
}
