// The peak-list readers: the input is read as a saved peak list (stick spectrum and peaks)
// and, twice over, as the scans of a chromatogram whose totals and selected-ion window are
// then recomputed.
#include "fuzz/fuzz_support.h"
#include "fuzz/record_check.h"

#include "spectrum/peak_list_reader.h"
#include "spectrum/spectrum_record.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::scratchFolder() + "/input_Z.pks";
    if (!fuzz::writeFile(path, data, size))
        return 0;
    {
        SpectrumRecord record;
        std::string name = path;
        if (Get_Orvex_Peak_List(name, record) == 0) {
            fuzz::checkRecord(record);
            if (record.xData.size() != record.samples.size() || record.peakCount < 0 ||
                record.peaks.size() != static_cast<std::size_t>(record.peakCount) ||
                record.pointCount != 5 * record.peakCount + 2)
                std::abort();
        }
    }
    {
        SpectrumRecord record;
        Get_Orvex_Lcms_Data(2, {path, fuzz::scratchFolder() + "/input.Z"}, record);
        fuzz::checkRecord(record);
        chromatogramSic(record, 1000.0, 0.0);
        if (record.xData.size() != 2 || record.lcmsFiles.size() != 2 || record.lcmsFileCount != 2)
            std::abort();
    }
    return 0;
}
