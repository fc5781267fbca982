// Labelling n peaks of one spectrum window through the annotation table, as the peak labels
// do: each label is drawn as a text plot, checked against every earlier one for a repeat,
// recorded, and the listing beside the windows is refreshed. Then Remove All Text.
#include "program/annotation_table.h"
#include "program/program_handles.h"
#include "program/program_state.h"
#include "windows/spectrum_window.h"
#include "windows/text_annotations.h"

#include "program/spectrum_state.h"
#include "spectrum/spectrum_record.h"

#include "platform/threads/ui_queue.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/graph.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"

#include "panels/panel_resources.h"
#include "panels/plotting.h"
#include "panels/textlist.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void stubMenu(int, int, void*, int) {}

// A window of a small magnitude spectrum in slot 0, and the two listing panels.
void setUp() {
    thr::markUiThread();
    panels::registerPanelResources();
    registerSpectrumWindowCallbacks();
    for (const char* name : {"SplitComplexData", "PlotSpectrumZdetCallback", "PlotSpectrumDeconvCallback",
                             "PlotSpectrumDeconOptionCallback", "SpectrumCallback",
                             "PlotSpectrumAnalysisCallback", "PlotSpectrumSaveCallback"})
        if (!ui::findMenuCallback(name))
            ui::registerMenuCallback(name, stubMenu);
    resetProgramState();
    SpectrumSlot& slot = gSpectrumSlots[0];
    Set_Default_Parameters(slot.spectrum);
    slot.spectrum.pointCount = 4096;
    slot.spectrum.domain = kDomainFrequency;
    slot.spectrum.samples = sig::FloatArray::uninitialized(4096);
    for (std::size_t i = 0; i < 4096; ++i)
        slot.spectrum.samples[i] = static_cast<float>(i % 97);
    gCurrentSlot = 0;
    gCurrentRecord = &slot.spectrum;
    Initialize_Display(slot, 0, 0);
    gTextListPanel = ui::loadPanel(0, "textlist.uir", TEXTLIST);
    gTextList2Panel = ui::loadPanel(0, "textlist.uir", TEXTLIST_2);
}

void BM_LabelPeaks(benchmark::State& state) {
    const int labels = static_cast<int>(state.range(0));
    setUp();
    const int panel = gSpectrumSlots[0].panel;
    ui::Font font;
    for (auto _ : state) {
        for (int i = 0; i < labels; ++i) {
            const double x = 100.0 + i;
            const double y = 10.0;
            const std::string text = std::to_string(100.0 + i * 0.25);
            recordAnnotationPlot(ui::plotText(panel, PLOTPANEL_GRAPH, x, y, text, font));
            insertItemTextList(text, x, y);
        }
        openTextListPanel();
        removeAllTextCommand();
    }
    state.SetItemsProcessed(state.iterations() * labels);
    resetProgramState();
    ui::resetModel();
}

} // namespace

// Argument: the number of labels.
BENCHMARK(BM_LabelPeaks)->ArgName("labels")->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
