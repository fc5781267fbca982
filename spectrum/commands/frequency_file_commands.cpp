#include "spectrum/commands/frequency_file_commands.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "spectrum/freq_files.h"
#include "spectrum/spectrum_state.h"

#include "platform/os/paths.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/popups.h"

namespace {

std::function<void(const SpectrumRecord&)>& recallPanel()
{
    static std::function<void(const SpectrumRecord&)> show;
    return show;
}

bool currentSlotInUse()
{
    return gCurrentSlot >= 0 && gCurrentSlot < kSpectrumSlotCount &&
           gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)].inUse != 0;
}

void makeFolder(const std::string& path)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
}

} // namespace

int StoreQFDFile(SpectrumRecord record, const std::string& outputPath, const std::string& sourcePath,
                 int withWalking)
{
    return writeQfdFile(std::move(record), outputPath, sourcePath, withWalking, recallPanel());
}

int StoreWalkingCalibration(const SpectrumRecord& record, const std::string& path)
{
    if (recallPanel())
        recallPanel()(record);
    return appendWalkingCalibration(record, path);
}

void PrephaseFrequency_callback(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/)
{
    if (!currentSlotInUse())
        return;
    const SpectrumRecord& record = gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)].spectrum;
    StoreQFDFile(record, qfdFileName(record.path), record.path, 0);
}

void PrephaseFrequency2_callback(int /*menuBar*/, int /*menuItem*/, void* /*callbackData*/, int /*panel*/)
{
    if (!currentSlotInUse())
        return;
    const SpectrumRecord& record = gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)].spectrum;
    if (record.walkRegionCount < 2) {
        ui::messagePopup("Walking Calibration Table is not present.",
                         "Walking Calibration File Save was Aborted");
        return;
    }
    const std::string output = wcdFileName(record.path);
    makeFolder(os::folderPart(output));
    StoreQFDFile(record, output, record.path, 1);
}

int PrephaseFrequency_callback3()
{
    if (!currentSlotInUse())
        return -1;
    const SpectrumRecord& record = gSpectrumSlots[static_cast<std::size_t>(gCurrentSlot)].spectrum;
    const std::string folder = os::folderPart(record.path);
    const std::string completed = os::joinPath(folder, "Completed");
    makeFolder(os::joinPath(folder, "Rephased"));
    makeFolder(completed);
    // The source leaves its folder only once its output is safely written.
    if (StoreQFDFile(record, rephasedQfdFileName(record.path), record.path, 0) != 0)
        return -1;
    const std::string moved = os::joinPath(completed, os::fileNamePart(record.path));
    return std::rename(record.path.c_str(), moved.c_str()) == 0 ? 0 : -1;
}

void registerFrequencyFileCallbacks()
{
    ui::registerMenuCallback("PrephaseFrequency_callback", PrephaseFrequency_callback);
    ui::registerMenuCallback("PrephaseFrequency2_callback", PrephaseFrequency2_callback);
}

void setWalkingCalibrationRecallPanel(std::function<void(const SpectrumRecord&)> show)
{
    recallPanel() = std::move(show);
}
