// The windows of an SED set, as every caller of Get_Orvex_Data gets them: one window per
// signal read, the first current, and the set's phasing state.
#include "windows/data_file_reading.h"

#include "platform/ui/resource_registry.h"
#include "spectrum/tests/data_file_fixture.h"
#include "windows/tests/window_test_env.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using fixture::SedFile;
using fixture::sedSignal;
using fixture::SedStorage;

constexpr std::size_t kPoints = 512;

class SedSetWindows : public window_test::WindowTest {
protected:
    int read(const SedFile& file, int into = 0) {
        fixture::writeBytes(path(), file.bytes());
        gCurrentSlot = into;
        gSpectrumSlots[static_cast<std::size_t>(into)].spectrum.path = path();
        return Get_Orvex_Data(path(), gSpectrumSlots[static_cast<std::size_t>(into)].spectrum, 0, into);
    }
    std::string path() const { return folder / "set.dat"; }
    // The slots whose window is open.
    static std::vector<int> windows() {
        std::vector<int> open;
        for (int i = 0; i < kSpectrumSlotCount; ++i)
            if (slotAt(i).inUse > 0 && slotAt(i).panel > 0 && ui::findPanel(slotAt(i).panel))
                open.push_back(i);
        return open;
    }
    static SedFile set(SedStorage storage, int signals, const std::string& mode = "SED") {
        SedFile f;
        f.storage = storage;
        f.collectionMode = mode;
        f.extraLines = {"lowfreq: 100000", "highfreq: 400000"};
        for (int k = 0; k < signals; ++k)
            f.signals.push_back(sedSignal(k, kPoints));
        return f;
    }

    // The program's state as the fixture starts it, for one more case in the same test.
    void fresh() {
        resetProgramState();
        gMainPanel = parent_;
        gManualZoomPanel = ui::loadPanel(0, "plotting.uir", MANUALZOOM);
        gFloatMenuBar = ui::loadMenuBar(0, "plotting.uir", FLOAT);
    }

    fixture::ScratchFolder folder;
};

TEST_F(SedSetWindows, DualTransientsOpenTwoWindowsInPhasingMode) {
    for (SedStorage storage : {SedStorage::Float32, SedStorage::Int16}) {
        fresh();
        ASSERT_EQ(read(set(storage, 2)), 0);
        EXPECT_EQ(windows(), (std::vector<int>{0, 1}));
        EXPECT_EQ(gPhasingMode, 1);
        EXPECT_EQ(gPhaseSlot, 0);
        EXPECT_EQ(gPhaseCompanionSlot, 1);
        EXPECT_EQ(gCurrentSlot, 0);
        EXPECT_FLOAT_EQ(slotAt(1).spectrum.samples[3], static_cast<float>(sedSignal(1, kPoints)[3]));
    }
}

TEST_F(SedSetWindows, Version4Sed2Float64OpensThreeWindowsOutOfPhasingMode) {
    ASSERT_EQ(read(set(SedStorage::Float64, 3, "SED2")), 0);
    EXPECT_EQ(windows(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(gPhasingMode, 0);
    EXPECT_EQ(gPhaseCompanionSlot, 1);
    EXPECT_EQ(gCurrentSlot, 0);
    EXPECT_EQ(gCurrentRecord == nullptr || gCurrentRecord == &slotAt(0).spectrum, true);
    const SpectrumRecord& first = slotAt(0).spectrum;
    ASSERT_EQ(first.data64Second.size(), kPoints);
    EXPECT_DOUBLE_EQ(first.data64Second[9], sedSignal(2, kPoints)[9]);
    // The first two windows show the excitation band on the m/z axis.
    EXPECT_EQ(slotAt(0).xAxisMode, kAxisMz);
    EXPECT_EQ(slotAt(1).xAxisMode, kAxisMz);
}

// A further signal goes into the first free slot, as a new window with the header fields
// of the first signal.
TEST_F(SedSetWindows, FurtherSignalTakesTheNextFreeSlot) {
    slotAt(1).inUse = 1; // a slot in use without a window of its own here
    ASSERT_EQ(read(set(SedStorage::Float32, 2)), 0);
    EXPECT_EQ(windows(), (std::vector<int>{0, 2}));
    EXPECT_EQ(gPhasingMode, 1);
    EXPECT_EQ(gPhaseSlot, 0);
    EXPECT_EQ(gPhaseCompanionSlot, 2);
    EXPECT_EQ(gCurrentSlot, 0);
    const SpectrumRecord& first = slotAt(0).spectrum;
    const SpectrumRecord& second = slotAt(2).spectrum;
    ASSERT_EQ(second.samples.size(), kPoints);
    EXPECT_FLOAT_EQ(second.samples[5], static_cast<float>(sedSignal(1, kPoints)[5]));
    EXPECT_EQ(second.pointCount, static_cast<int>(kPoints));
    EXPECT_DOUBLE_EQ(second.calA, first.calA);
    EXPECT_DOUBLE_EQ(second.trapVoltage, 1.5);
    EXPECT_EQ(second.path, path());
    EXPECT_EQ(second.parentSlot, -1);
    EXPECT_TRUE(second.data64.empty());
}

TEST_F(SedSetWindows, AllOtherSlotsInUseLeaveOneWindow) {
    for (int i = 0; i < 31; ++i)
        slotAt(i).inUse = 1;
    popups().expectMessage("Warning", "Too many files open, close some files and reload.\n" +
                                          std::filesystem::path(path()).filename().string());
    ASSERT_EQ(read(set(SedStorage::Float32, 2), 31), 0);
    EXPECT_EQ(windows(), std::vector<int>{31});
    EXPECT_EQ(gPhaseCompanionSlot, -1);
    EXPECT_EQ(gCurrentSlot, 31);
    popups().finish();
}

// A set whose second signal cannot be read keeps the first signal's window.
TEST_F(SedSetWindows, UnreadableSecondSignalLeavesTheFirstWindow) {
    struct Case {
        std::string (*bytes)(std::string);
        std::string message;
    };
    const Case cases[] = {
        {[](std::string b) { return b.substr(0, b.size() - 4); }, kTruncatedBlockText},
        {[](std::string b) { return b.replace(b.find("SED Data:"), 9, "Other Xy:"); }, kNoDataMarkerText},
    };
    for (const Case& c : cases) {
        fresh();
        fixture::writeBytes(path(), c.bytes(set(SedStorage::Float32, 2).bytes()));
        popups().expectMessage(kFileInputErrorTitle,
                               c.message + "\n" + std::filesystem::path(path()).filename().string());
        gCurrentSlot = 0;
        ASSERT_EQ(Get_Orvex_Data(path(), slotAt(0).spectrum), 0);
        popups().finish();
        EXPECT_EQ(windows(), std::vector<int>{0});
        EXPECT_EQ(gPhaseCompanionSlot, -1);
        EXPECT_EQ(slotAt(1).inUse, 0);
    }
}

// Presses of the manual-phasing panel's buttons, as its callback sees them.
std::vector<ui::testing::Call>& phasePresses() {
    static std::vector<ui::testing::Call> presses;
    return presses;
}
int recordPhasePress(int panel, int control, int event, void*, int, int) {
    phasePresses().push_back({panel, control, event, 0, 0});
    return 0;
}

// A float64 set is put under the manual phase at once: its panel is shown and its
// Recalculate button pressed.
TEST_F(SedSetWindows, Float64DualRecalculatesTheManualPhase) {
    ui::addResource("sedphase.uir",
                    R"json({"panels": [{"constant": "MPHASE", "title": "Manual Phasing Control",
        "controls": [{"constant": "ZERO", "kind": "numeric", "dataType": "double"},
                     {"constant": "RECAL", "kind": "command", "label": "__Recalculate"}]}]})json");
    gManualPhasePanel = ui::loadPanel(0, "sedphase.uir", 1);
    ASSERT_GT(gManualPhasePanel, 0);
    ui::registerControlCallback("ManualPhase_Callback", recordPhasePress);
    phasePresses().clear();
    SedFile f = set(SedStorage::Float64, 2);
    f.extraLines.push_back("Phased_Zero=0.5");
    ASSERT_EQ(read(f), 0);
    EXPECT_EQ(windows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(gPhasingMode, 0);
    EXPECT_EQ(gCurrentSlot, 0);
    EXPECT_EQ(phasePresses(), (std::vector<ui::testing::Call>{{gManualPhasePanel,
                                                               controlByConstant(gManualPhasePanel, "RECAL"),
                                                               ui::EVENT_COMMIT, 0, 0}}));
    double zero = 0.0;
    ui::getCtrlVal(gManualPhasePanel, controlByConstant(gManualPhasePanel, "ZERO"), zero);
    EXPECT_DOUBLE_EQ(zero, 0.5); // the file's phase was in the panel before the press
    bool shown = false;
    ui::getPanelVisible(gManualPhasePanel, shown);
    EXPECT_TRUE(shown);
    ASSERT_EQ(slotAt(0).spectrum.data64Second.size(), kPoints);
    EXPECT_DOUBLE_EQ(slotAt(0).spectrum.data64Second[4], sedSignal(1, kPoints)[4]);
}

} // namespace
