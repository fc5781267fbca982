// The float32 table readers: the input is read as a Zov file (its header, then the count
// it names or the ring's first), as a Dolvet table and as standing time-of-flight text.
#include "fuzz/fuzz_support.h"
#include "fuzz/record_check.h"

#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"
#include "spectrum/table_readers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::scratchFolder() + "/input.zov";
    if (!fuzz::writeFile(path, data, size))
        return 0;
    SilentSink sink;
    ZovHeader header;
    if (readZovHeader(path, header, sink) == 0) {
        const std::int32_t count =
            kZovPointCounts[static_cast<std::size_t>(zovCountEntry(header.pointCount))];
        for (int display : {kZovDisplayTimeDomain, kZovDisplayMagnitude}) {
            SpectrumRecord record;
            if (readZovSamples(path, header, count, display, record, sink) == 0)
                fuzz::checkRecord(record);
        }
        // A small count too, so that short files get past the size check.
        SpectrumRecord record;
        if (readZovSamples(path, header, 3, kZovDisplayTimeDomain, record, sink) == 0)
            fuzz::checkRecord(record);
        std::vector<double> sums(3, 0.0);
        addZovRows(path, 3, header.valuesPerRow, sums, sink);
    }
    {
        SpectrumRecord record;
        if (readDolvetTable(path, 4, kZovDisplayPhase, record, sink) == 0)
            fuzz::checkRecord(record);
    }
    std::vector<TofPoint> points;
    if (readStandingTofLines(path, points, sink) == 0) {
        for (double width : {0.0, 0.5}) {
            SpectrumRecord record;
            if (fillStandingTof(points, width, record, sink) == 0)
                fuzz::checkRecord(record);
        }
    }
    return 0;
}
