#include "batch/batch_file_work.h"

#include <cstddef>
#include <utility>

#include "platform/signal/inplace_fft.h"
#include "platform/signal/kept_arrays.h"
#include "platform/threads/ui_queue.h"
#include "spectrum/odyssey_file.h"
#include "transform/processing_chain.h"

BatchProfilePickOptions batchProfilePickOptions(const BatchPickOptions& pick) {
    BatchProfilePickOptions o;
    o.searchStart = pick.searchStart;
    o.searchEnd = pick.searchEnd;
    o.peakThreshold = pick.peakThreshold;
    o.noiseThreshold = pick.noiseThreshold;
    o.relative = pick.relative;
    o.minWidth = pick.minWidth;
    o.maxPeaks = pick.maxPeaks;
    return o;
}

BatchPeakListOptions batchPeakListOptions(const BatchPickOptions& pick, float maxAbundance, int scanIndex,
                                          int decimals) {
    BatchPeakListOptions o;
    o.searchStart = pick.searchStart;
    o.searchEnd = pick.searchEnd;
    o.noiseThreshold = pick.noiseThreshold;
    o.peakThreshold = static_cast<float>(pick.peakThreshold);
    o.maxAbundance = maxAbundance;
    o.decimals = decimals;
    o.scanIndex = scanIndex;
    return o;
}

BatchPickResult pickBatchPoints(SpectrumRecord& record, const BatchPickOptions& pick, bool autoCalibration,
                                ReportSink& sink) {
    BatchPickResult result = batchPickPeaks(record, pick, sink);
    record.peaks =
        result.rangeRejected ? sig::Array<PeakRecord>{} : batchPeakRecords(result.peaks, autoCalibration);
    return result;
}

BatchPickResult pickBatchMassList(SpectrumRecord& record, const BatchPickOptions& pick,
                                  bool autoCalibration) {
    BatchPickResult result = batchPickProfilePeaks(record, batchProfilePickOptions(pick));
    // Mass lists keep their m/z in the position field, calibrated or not.
    record.peaks = batchPeakRecords(result.peaks, false);
    if (autoCalibration)
        for (std::size_t k = 0; k < record.peaks.size(); ++k) {
            record.peaks[k].theoreticalMz = -1.0;
            record.peaks[k].calibrantFlag = 0;
            record.peaks[k].calibrantNumber = -1;
        }
    return result;
}

void writeBatchList(BatchWrittenList& list, const std::string& dataPath, std::string_view text) {
    list.writer = std::make_unique<os::AtomicFileWriter>();
    if (list.writer->open(list.path, dataPath) == 0 && list.writer->write(text))
        list.writer->seal();
}

bool batchListsReversed(BatchRunKind kind, bool autoCalibration, int fileType) {
    return autoCalibration && (kind == BatchRunKind::Frequency || fileType != kFileTypeThermoRaw);
}

bool batchProcessesDomain(BatchRunKind kind, int domain) {
    if (kind == BatchRunKind::Frequency)
        return domain != kDomainTransient;
    return domain == kDomainTransient || domain == kDomainFrequency || domain == kDomainMassList;
}

namespace {

// The job's list options with the pick's maximum as the 100 % level.
BatchPeakListOptions listOptions(const BatchFileJob& job, const BatchPickResult& pick) {
    BatchPeakListOptions options = job.list.options;
    options.maxAbundance = static_cast<float>(pick.maximum);
    return options;
}

// Writes and syncs the plain peak list of a picked record, leaving it without its name.
std::optional<BatchWrittenList> writeList(const BatchFileJob& job, const SpectrumRecord& record,
                                          const BatchPickResult& pick) {
    const BatchPeakListOptions options = listOptions(job, pick);
    const std::string path = job.list.path.empty()
                                 ? batchPeakListPath(job.path, record.fileType, options.scanIndex)
                                 : job.list.path;
    if (path.empty())
        return std::nullopt;
    const BatchExtraColumn column =
        record.fileType == kFileTypeThermoRaw ? BatchExtraColumn::None : job.list.column;
    BatchWrittenList list;
    list.path = path;
    writeBatchList(list, job.path, batchPeakListText(record, options, column));
    return list;
}

// The auto-calibration of a file read whole, against its list as the run's lists hold it (the
// pick's apex positions and frequencies, in their order); a calibrated file takes the new terms
// (type 0) and, when the job asks for it, its calibrated list, written when its turn comes.
void calibrateFile(const BatchFileJob& job, SpectrumRecord& record, BatchFileOutcome& out,
                   BatchWorkSink& sink) {
    BatchAutoCalInput input = job.calibration;
    input.apexPositions.clear();
    input.frequencies.clear();
    if (out.picked && !out.pick.rangeRejected) {
        const std::vector<BatchPeak>& peaks = out.pick.peaks;
        const bool reversed = batchListsReversed(job.kind, true, record.fileType);
        for (std::size_t k = 0; k < peaks.size(); ++k) {
            const BatchPeak& p = peaks[reversed ? peaks.size() - 1 - k : k];
            input.apexPositions.push_back(p.position);
            input.frequencies.push_back(p.listFrequency);
        }
    }
    sink.setStep(BatchWorkStep::Calibrate);
    const BatchAutoCalResult& cal = out.calibration.emplace(batchAutoCalibrate(record, input, sink));
    if (cal.status != BatchAutoCalStatus::Calibrated)
        return;
    record.calType = 0;
    record.calA = cal.a;
    record.calB = cal.b;
    if (!job.list.wanted)
        return;
    const BatchPeakListOptions options = listOptions(job, out.pick);
    const std::string path =
        job.list.path.empty()
            ? autoCalPeakListPath(autoCalDataName(job.path, record.fileType, options.scanIndex))
            : job.list.path;
    if (path.empty())
        return;
    const std::vector<double> positions =
        batchCalibratedApexPositions(record, input.frequencies, cal.a, cal.b);
    BatchWrittenList& list = out.list.emplace();
    list.path = path;
    list.dataPath = job.path;
    list.pendingText = autoCalPeakListText(record, positions, options);
}

} // namespace

BatchFileOutcome runBatchFileWork(BatchFileJob job, const ReportSink* stopSource) {
    // Beside the other workers each file keeps its transforms to one thread.
    const sig::ScopedFftThreads oneThread(1);
    // A worker keeps its transient's and spectrum's memory from file to file (the interface
    // thread, which reads a file now and then, does not).
    if (!thr::onUiThread())
        sig::keepArraysOnThisThread();
    BatchFileOutcome out;
    out.autoCalibration = job.autoCalibration;
    BatchWorkSink sink(out.messages, stopSource);
    SpectrumRecord& record = job.record;
    // A file read whole of a domain above 0 is auto-calibrated when the run asks for it,
    // picked or not, as the run's commit would calibrate its lists.
    auto finish = [&]() -> BatchFileOutcome {
        if (job.autoCalibration && !out.abandoned && out.readStatus == 0 && !out.needsUserThread &&
            record.domain > 0)
            calibrateFile(job, record, out, sink);
        out.record = std::move(record);
        return std::move(out);
    };
    // What the commit of a processed file reads of its record is the peaks, the calibration
    // and the header values; an auto-calibrated file's outcome keeps its spectrum as well.
    // Without auto-calibration the spectrum goes as soon as the work is done, so that the files
    // waiting for their commit hold only their peaks.
    auto finishProcessed = [&]() -> BatchFileOutcome {
        if (out.picked && job.list.wanted && !job.autoCalibration)
            out.list = writeList(job, record, out.pick);
        if (!job.autoCalibration) {
            record.samples = {};
            record.xData = {};
        }
        return finish();
    };
    if (sink.cancelled()) {
        out.abandoned = true;
        return finish();
    }

    // Read.
    sink.setStep(BatchWorkStep::Read);
    if (job.readDone) {
        out.readStatus = 0;
    } else if (job.kind == BatchRunKind::Transient && job.fileType == kFileTypeOdyssey) {
        record.fileType = kFileTypeOdyssey;
        out.readStatus = readOdysseyData(job.path, record, job.reader, sink);
    } else {
        record.fileType = kFileTypeNative;
        out.readStatus = readOrvexData(job.path, record, job.reader, out.extras, sink, kNoSedSetRoom);
    }
    if (out.readStatus != 0)
        return finish();
    if (out.extras.format == DataFileFormat::Unversioned) {
        out.needsUserThread = true;
        return finish();
    }
    if (job.recalibrate) {
        record.calA = job.presetA;
        record.calB = job.presetB;
    }
    if (sink.cancelled()) {
        out.abandoned = true;
        return finish();
    }

    // Process.
    if (job.kind == BatchRunKind::Frequency && record.domain > kDomainFrequency)
        record.domain = kDomainFrequency;
    if (!batchProcessesDomain(job.kind, record.domain))
        return finish();
    sink.setStep(BatchWorkStep::Process);
    out.periodogram = processTransient(record, job.processing, sink);
    out.processed = true;
    if (job.peakMode == 0 || record.domain <= 0)
        return finishProcessed();
    if (sink.cancelled()) {
        out.abandoned = true;
        return finish();
    }

    // Pick. A Thermo scan is a mass list: the profile pick over its range.
    sink.setStep(BatchWorkStep::Pick);
    out.pick = record.fileType == kFileTypeThermoRaw
                   ? pickBatchMassList(record, job.pick, job.autoCalibration)
                   : pickBatchPoints(record, job.pick, job.autoCalibration, sink);
    out.picked = true;
    record.peakCount = static_cast<int>(record.peaks.size());
    return finishProcessed();
}
