/*
 * Reads one scan of a RAW file into a spectrum record and gives each point a baseline, a noise
 * level and a signal-to-noise ratio. An owning wrapper opens the reader, and its destructor closes
 * it however the read ends. The reading path settles the scan number, collects the noise packets,
 * copies the mass list into newly sized arrays and then interpolates the packets onto those
 * points. The scan counter shares the opening step and stops there.
 */
#include "spectrum/xcalibur_reader.h"

#include <vector>

#include "platform/os/c_locale.h"
#include "platform/rawfile/raw_file.h"

#include "spectrum/header_text.h"

namespace {

// Closes the reader on every path out.
struct OpenRawFile {
    std::unique_ptr<rawfile::RawFileReader> reader;
    // Only the pointer is tested, so close() also runs on a reader whose open() failed.
    ~OpenRawFile() {
        if (reader)
            reader->close();
    }
};

// Opens the file and chooses the mass spectrometer; the last scan number, or -1.
int openRawFile(const std::string& path, OpenRawFile& raw) {
    // The reader stays in raw even when a later step fails. That lets readXcaliburData tell a
    // missing reader (null) from an unreadable file, although both return -1.
    raw.reader = rawfile::createRawFileReader();
    if (!raw.reader)
        return -1;
    int last = 0;
    if (!raw.reader->open(path) || !raw.reader->setCurrentController(rawfile::kMassSpectrometer, 1) ||
        !raw.reader->lastSpectrumNumber(last))
        return -1;
    return last;
}

} // namespace

// One forward pass over points and packets, so both must ascend. With packets at 100 and 200 and
// noise 1 and 3, a point at 150 gets 1 + 0.02 * 50 = 2, and one at 250 gets 3.
void interpolateNoisePackets(std::span<const double> x, std::span<const float> intensity,
                             const NoisePackets& packets, std::span<float> baseline, std::span<float> noise,
                             std::span<float> sn) {
    const std::size_t count = packets.mz.size();
    if (count == 0) {
        std::fill(baseline.begin(), baseline.end(), 0.0f);
        std::fill(noise.begin(), noise.end(), 0.0f);
        std::fill(sn.begin(), sn.end(), 0.0f);
        return;
    }
    // Start and end both sit on the first packet with zero slopes, so points at or below it take
    // its values unchanged.
    double startMz = packets.mz[0];
    double endMz = packets.mz[0];
    double startNoise = packets.noise[0];
    double startBase = packets.baseline[0];
    double slopeNoise = 0.0;
    double slopeBase = 0.0;
    std::size_t next = 1;
    for (std::size_t j = 0; j < x.size(); ++j) {
        const double at = x[j];
        // One step may pass several packets when points are sparse. After the last packet next
        // becomes count + 1, which ends the stepping for all later points.
        while (at > endMz && next <= count) {
            startMz = packets.mz[next - 1];
            startNoise = packets.noise[next - 1];
            startBase = packets.baseline[next - 1];
            if (next < count) {
                endMz = packets.mz[next];
                const double width = endMz - startMz;
                // Two packets at one m/z have no slope between them.
                slopeNoise = width != 0.0 ? (packets.noise[next] - startNoise) / width : 0.0;
                slopeBase = width != 0.0 ? (packets.baseline[next] - startBase) / width : 0.0;
            } else {
                slopeNoise = 0.0;
                slopeBase = 0.0;
            }
            ++next;
        }
        baseline[j] = static_cast<float>(startBase + slopeBase * (at - startMz));
        noise[j] = static_cast<float>(startNoise + slopeNoise * (at - startMz));
        sn[j] = (intensity[j] - baseline[j]) / noise[j];
    }
}

int readXcaliburData(const std::string& path, SpectrumRecord& record, int scan, const ScanPrompt& prompt,
                     ReportSink& sink) {
    // The record is reset before the file is opened, so a failed read does not leave the earlier
    // contents in place.
    Set_Default_Parameters(record);
    record.domain = kDomainMassList;
    OpenRawFile raw;
    const int last = openRawFile(path, raw);
    if (!raw.reader) {
        sink.message(kRawFileErrorTitle, kRawNoReaderText);
        return -1;
    }
    if (last < 1) {
        sink.message(kRawFileErrorTitle, kRawNotReadText);
        return -1;
    }

    if (scan == 0) {
        if (last == 1) {
            scan = 1;
        } else {
            // An empty prompt function counts as a cancelled question.
            const std::optional<std::string> answer = prompt ? prompt(last) : std::nullopt;
            if (!answer)
                return -1;
            scan = hdr::parseInt(*answer);
            if (scan > last || scan < 1) {
                sink.message(kNoSuchScanTitle, kNoSuchScanText);
                scan = 1;
            }
        }
    }

    // Packets: rows m/z, noise, baseline. Anything but a 3-row array gives no packets.
    rawfile::Matrix noiseData;
    std::vector<double> packetMz, packetNoise, packetBase;
    if (raw.reader->noiseData(scan, noiseData) && noiseData.hasShape(3)) {
        for (int k = 0; k < noiseData.columns; ++k) {
            packetMz.push_back(noiseData.at(0, k));
            packetBase.push_back(static_cast<float>(noiseData.at(2, k)));
            // A packet with noise 10 and baseline 4 is stored as (10 - 4) / 3 = 2.
            packetNoise.push_back(static_cast<float>((noiseData.at(1, k) - noiseData.at(2, k)) / 3.0));
        }
    }
    rawfile::Matrix massList;
    if (!raw.reader->massListFromScanNumber(scan, massList) || !massList.hasShape(2) ||
        massList.columns == 0) {
        sink.message(kRawFileErrorTitle, kRawEmptyScanText);
        return -1;
    }

    const auto n = static_cast<std::size_t>(massList.columns);
    // The arrays start uninitialized: the loop below fills the first two, and
    // interpolateNoisePackets fills the other three even without packets.
    record.xData = sig::DoubleArray::uninitialized(n);
    record.samples = sig::FloatArray::uninitialized(n);
    record.baselineArray = sig::FloatArray::uninitialized(n);
    record.noiseArray = sig::FloatArray::uninitialized(n);
    record.snArray = sig::FloatArray::uninitialized(n);
    for (std::size_t j = 0; j < n; ++j) {
        record.xData[j] = massList.at(0, static_cast<int>(j));
        record.samples[j] = static_cast<float>(massList.at(1, static_cast<int>(j)));
    }
    interpolateNoisePackets(record.xData.span(), record.samples.span(), {packetMz, packetNoise, packetBase},
                            record.baselineArray.span(), record.noiseArray.span(), record.snArray.span());
    record.pointCount = static_cast<std::int32_t>(n);
    return 0;
}

int GetNumberFilesinRaw(const std::string& path) {
    OpenRawFile raw;
    const int last = openRawFile(path, raw);
    return last < 0 ? 0 : last;
}
