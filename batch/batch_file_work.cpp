#include "batch/batch_file_work.h"

#include <utility>

#include "platform/signal/inplace_fft.h"
#include "spectrum/odyssey_file.h"
#include "transform/processing_chain.h"

bool batchProcessesDomain(BatchRunKind kind, int domain) {
    if (kind == BatchRunKind::Frequency)
        return domain != kDomainTransient;
    return domain == kDomainTransient || domain == kDomainFrequency || domain == kDomainMassList;
}

BatchFileOutcome runBatchFileWork(BatchFileJob job, const ReportSink* stopSource) {
    // Beside the other workers each file keeps its transforms to one thread.
    const sig::ScopedFftThreads oneThread(1);
    BatchFileOutcome out;
    out.autoCalibration = job.autoCalibration;
    BatchWorkSink sink(out.messages, stopSource);
    SpectrumRecord& record = job.record;
    auto finish = [&out, &record]() -> BatchFileOutcome {
        out.record = std::move(record);
        return std::move(out);
    };
    // What the commit of a processed file reads of its record is the peaks, the calibration
    // and the header values, and with auto-calibration the spectrum around each peak. Without
    // auto-calibration the spectrum goes as soon as the work is done, so that the files
    // waiting for their commit hold only their peaks.
    auto finishProcessed = [&]() -> BatchFileOutcome {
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
    if (job.kind == BatchRunKind::Transient && job.fileType == kFileTypeOdyssey) {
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

    // Pick.
    sink.setStep(BatchWorkStep::Pick);
    out.pick = batchPickPeaks(record, job.pick, sink);
    out.picked = true;
    if (out.pick.rangeRejected) {
        record.peaks = {};
        record.peakCount = 0;
    } else {
        record.peaks = batchPeakRecords(out.pick.peaks, job.autoCalibration);
        record.peakCount = static_cast<int>(out.pick.peaks.size());
    }
    return finishProcessed();
}
