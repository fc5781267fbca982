// The petroleomics tables (rows, class sums, folding of the 13C classes, the sort, the class,
// DBE and carbon-number tables) on 100,000 Kendrick records, 50,000 in each block, in CH2
// series of ten and about 300 classes: 150 heteroatom classes and their 13C classes. Beside
// it, the bare sort of the same rows with the same order, the largest single step, and the
// whole "__Process Petro" into the tables of a loaded "Petro Panels": in the model alone, and
// on the shown panel with the Qt view brought up to date (offscreen).
//
// A first run in a fresh process is measured apart:
//   build/bench/petro_tables_bench --cold [runs]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cold_run.h"
#include "formula/commands/commands.h"
#include "formula/commands/kendrick_commands.h"
#include "formula/commands/petro_commands.h"
#include "formula/element_table.h"
#include "formula/petro_tables.h"
#include "panels/panel_resources.h"
#include "panels/petro.h"
#include "platform/qtui/view.h"
#include "platform/threads/ui_queue.h"
#include "platform/ui/controls.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"
#include "program/program_handles.h"
#include "program/stand_ins.h"

namespace {

constexpr int kRecordsPerBlock = 50000;
constexpr int kSeriesLength = 10;
constexpr int kParentClasses = 150;

struct ClassDef {
    std::string text;
    std::string c13Text;
    int n, o, s;
};

std::vector<ClassDef> classes() {
    std::vector<ClassDef> out;
    for (int i = 0; i < kParentClasses; ++i) {
        const int n = i % 3, o = (i / 3) % 10, s = (i / 30) % 5;
        char pieces[3][8] = {};
        if (n)
            std::snprintf(pieces[0], sizeof pieces[0], "N%d ", n);
        if (o)
            std::snprintf(pieces[1], sizeof pieces[1], "O%d ", o);
        if (s)
            std::snprintf(pieces[2], sizeof pieces[2], "S%d ", s);
        char text[32];
        char c13[40];
        if (n || o || s) {
            std::snprintf(text, sizeof text, ",%s%s%s", pieces[0], pieces[1], pieces[2]);
            std::snprintf(c13, sizeof c13, "%s13C1 ", text);
        } else {
            std::snprintf(text, sizeof text, ",HC");
            std::snprintf(c13, sizeof c13, ",HC13C1 ");
        }
        out.push_back({text, c13, n, o, s});
    }
    return out;
}

SpectrumRecord makeRecord() {
    LoadElementValues();
    const std::vector<ClassDef> defs = classes();
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    const auto next = [&state]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / static_cast<double>(1ULL << 53);
    };
    SpectrumRecord record;
    for (const bool odd : {true, false}) {
        auto block = sig::Array<KendrickRecord>::zeros(kRecordsPerBlock);
        for (int i = 0; i < kRecordsPerBlock; i += kSeriesLength) {
            const ClassDef& def = defs[static_cast<std::size_t>(next() * kParentClasses) % defs.size()];
            const bool isotope = next() < 0.3;
            const int dbe = static_cast<int>(next() * 15);
            const double height = 1.0e5 + 1.0e6 * next();
            for (int k = 0; k < kSeriesLength && i + k < kRecordsPerBlock; ++k) {
                KendrickRecord& r = block[static_cast<std::size_t>(i + k)];
                const int c = 10 + k;
                r.series = i / kSeriesLength;
                r.mz = 150.0 + 14.01565 * c + (odd ? 1.0 : 0.0) + next() * 0.01;
                r.abundance = height * (isotope ? 0.15 : 1.0) * (1.0 - 0.05 * k);
                r.relAbundance = r.abundance / 1.1e4;
                r.resolvingPower = 4.0e5;
                r.dbe = dbe;
                r.hitCount = isotope ? -1 : 1;
                r.ppmError = (next() - 0.5) * 0.6;
                r.formula = isotope ? def.c13Text : def.text;
                r.hits = sig::IntArray::zeros(KendrickRecord::kHitElementCount);
                r.hits[0] = isotope ? c - 1 : c;
                r.hits[1] = 2 * c + 2 - 2 * dbe;
                r.hits[2] = def.n;
                r.hits[3] = def.o;
                r.hits[4] = def.s;
                r.hits[6] = isotope ? 1 : 0;
            }
        }
        (odd ? record.kendrickOdd : record.kendrickEven) = std::move(block);
    }
    record.kendrickOddCount = record.kendrickEvenCount = kRecordsPerBlock;
    return record;
}

void BM_PetroTables(benchmark::State& state) {
    const SpectrumRecord record = makeRecord();
    PetroTables tables;
    for (auto _ : state) {
        tables = buildPetroTables(record);
        benchmark::DoNotOptimize(tables);
    }
    state.counters["rows"] = static_cast<double>(tables.processed.size());
    state.counters["class_rows"] = static_cast<double>(tables.classes.size());
    state.counters["dbe_rows"] = static_cast<double>(tables.dbe.size());
}
BENCHMARK(BM_PetroTables)->Unit(benchmark::kMillisecond);

// The bare sort of the finished rows, shuffled back into block order each time.
void BM_BareSortOfTheRows(benchmark::State& state) {
    const SpectrumRecord record = makeRecord();
    std::vector<PetroRow> rows = processedPetroRows(record);
    std::sort(rows.begin(), rows.end(), [](const PetroRow& a, const PetroRow& b) {
        return a.odd != b.odd ? a.odd > b.odd : a.index < b.index;
    });
    const std::vector<PetroRow> blockOrder = rows;
    for (auto _ : state) {
        state.PauseTiming();
        rows = blockOrder;
        state.ResumeTiming();
        std::stable_sort(rows.begin(), rows.end(), ProcessedCompare);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_BareSortOfTheRows)->Unit(benchmark::kMillisecond);

// "__Process Petro" into a fresh panel each time: the tables written column by column with
// their bold cells and divider rows.
void BM_ProcessPetroIntoThePanel(benchmark::State& state) {
    thr::markUiThread();
    panels::registerPanelResources();
    registerFormulaCommands();
    bindStandInCallbacks("petro.uir");
    const SpectrumRecord record = makeRecord();
    int processedRows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ui::resetModel();
        gPetroPanel = ui::loadPanel(0, "petro.uir", PETRO);
        int* pages[] = {&gCarbonNumPage, &gClassPage, &gDbeNumPage, &gProcessedPage, &gKendrickTablePage};
        for (int i = 0; i < 5; ++i)
            ui::getPanelHandleFromTabPage(gPetroPanel, PETRO_TAB, i, *pages[i]);
        state.ResumeTiming();
        ProcessPetrolData2(record);
        ui::getNumTableRows(gProcessedPage, PROCESSED_TABLE, processedRows);
    }
    state.counters["rows"] = processedRows;
    ui::resetModel();
}
BENCHMARK(BM_ProcessPetroIntoThePanel)->Unit(benchmark::kMillisecond);

// The Qt application and the view, made once for the process (offscreen unless told otherwise).
void attachQtView() {
    static bool attached = false;
    if (attached)
        return;
    attached = true;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "petro_tables_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    qtui::ViewOptions options;
    options.dialogs = false;
    qtui::attachView(app, options);
}

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// "__Process Petro" into the shown "Petro Panels", the processed rows' page in front, until the
// view has caught up with the tables.
void BM_ProcessPetroIntoTheShownPanel(benchmark::State& state) {
    thr::markUiThread();
    attachQtView();
    panels::registerPanelResources();
    registerFormulaCommands();
    bindStandInCallbacks("petro.uir");
    const SpectrumRecord record = makeRecord();
    int processedRows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gPetroPanel = ui::loadPanel(0, "petro.uir", PETRO);
        int* pages[] = {&gCarbonNumPage, &gClassPage, &gDbeNumPage, &gProcessedPage, &gKendrickTablePage};
        for (int i = 0; i < 5; ++i)
            ui::getPanelHandleFromTabPage(gPetroPanel, PETRO_TAB, i, *pages[i]);
        ui::setActiveTabPage(gPetroPanel, PETRO_TAB, 3);
        ui::displayPanel(gPetroPanel);
        settle();
        state.ResumeTiming();
        ProcessPetrolData2(record);
        settle();
        state.PauseTiming();
        ui::getNumTableRows(gProcessedPage, PROCESSED_TABLE, processedRows);
        ui::discardPanel(gPetroPanel);
        settle();
        state.ResumeTiming();
    }
    state.counters["rows"] = processedRows;
}
BENCHMARK(BM_ProcessPetroIntoTheShownPanel)->Unit(benchmark::kMillisecond);

// One cold run in this fresh process; prints "<ms> <rows> <classes>".
int coldOnce() {
    const SpectrumRecord record = makeRecord();
    const auto t0 = std::chrono::steady_clock::now();
    const PetroTables tables = buildPetroTables(record);
    const auto t1 = std::chrono::steady_clock::now();
    std::printf("%.3f %zu rows, %zu class rows\n", std::chrono::duration<double, std::milli>(t1 - t0).count(),
                tables.processed.size(), tables.classes.size());
    return 0;
}

int coldMain(int runs) {
    return bench::reportColdRuns("petro_tables_bench", runs,
                                 std::to_string(2 * kRecordsPerBlock) + " records");
}

} // namespace

int main(int argc, char** argv) {
    return bench::benchmarkMain(
        argc, argv, 0, [](char**) { return coldOnce(); }, [](int runs) { return coldMain(runs); }, 5);
}
