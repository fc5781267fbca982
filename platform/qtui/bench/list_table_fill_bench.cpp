// Filling a list box and a table of 100,000 rows on a shown panel and
// bringing the view up to date: the run-time's item and cell calls, one
// resync of the view, and a paint of the visible rows.
#include "platform/qtui/view.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

// The table starts with no rows, so the rows measured are those the benchmark inserts.
constexpr const char* kResource = R"({
  "panels": [
    {"constant": "FILL", "title": "Fill", "width": 900, "height": 700, "controls": [
      {"constant": "LIST", "kind": "listBox", "checkMode": true, "dataType": "int",
       "top": 10, "left": 10, "width": 860, "height": 300},
      {"constant": "TABLE", "kind": "table", "rows": 0,
       "columns": [{"label": "Number", "precision": 0}, {"label": "m/z", "precision": 6},
                   {"label": "Relative Abundance", "precision": 4}, {"label": "Molecular Formula", "type": "string"}],
       "top": 330, "left": 10, "width": 860, "height": 330}
    ]}
  ]
})";
constexpr int kList = 2; // control ids follow the panel's own, 1
constexpr int kTable = 3;

// processEvents does not deliver deferred deletions while no event loop is running, so they are
// sent explicitly; otherwise widgets given to deleteLater would pile up.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Settles before returning, so that building and showing the window is not charged to the first
// fill.
int showPanel() {
    const int panel = ui::loadPanel(0, "fill.uir", 1);
    ui::displayPanel(panel);
    settle();
    return panel;
}

// Rows as the Kendrick list writes them: nine centred columns.
void fillList(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int panel = showPanel();
    for (auto _ : state) {
        for (int i = 0; i < rows; ++i) {
            std::string label;
            // Each field is a column code followed by the row number plus the pixel: row 5 begins
            // with 23 and 85.
            for (int pixel : {18, 80, 145, 220, 280, 325, 370, 422, 465}) {
                label += ui::listColumnCode(pixel, 'c');
                label += std::to_string(i + pixel);
            }
            ui::insertListItem(panel, kList, -1, label, ui::Value(i));
        }
        // The view's rebuild is only queued by the inserts and runs here, so this call belongs to
        // the measured time.
        settle();
        // Checking and emptying the list stay out of the time. The view is settled once more
        // before the clock resumes, so the removal is not charged to the next fill.
        state.PauseTiming();
        int count = 0;
        if (ui::getNumListItems(panel, kList, count) != ui::UIE_OK || count != rows)
            state.SkipWithError("the list was not filled");
        ui::clearListCtrl(panel, kList);
        settle();
        state.ResumeTiming();
    }
    ui::discardPanel(panel);
    settle();
    state.SetItemsProcessed(state.iterations() * rows);
}

// Rows inserted at once, each column written in one piece, every tenth row taller.
void fillTable(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int panel = showPanel();
    // The values are prepared once, before the timing. Row index 100 gets 201.0 and the text
    // C10H100.
    std::vector<double> numbers(static_cast<std::size_t>(rows));
    std::vector<std::string> formulas(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        numbers[static_cast<std::size_t>(i)] = 200.0 + i * 0.01;
        std::string& f = formulas[static_cast<std::size_t>(i)];
        f.append(1, 'C').append(std::to_string(i % 90)).append(1, 'H').append(std::to_string(i % 170));
    }
    for (auto _ : state) {
        // Rows and columns count from 1 here. The three number columns share one set of values,
        // and column 4 takes the formulas.
        ui::insertTableRows(panel, kTable, 1, rows);
        for (int column = 1; column <= 3; ++column)
            ui::setTableColumnVals(panel, kTable, 1, column, std::span<const double>(numbers));
        ui::setTableColumnVals(panel, kTable, 1, 4, std::span<const std::string>(formulas));
        // The second argument switches this on: rows 10, 20, 30 and so on get a height of their
        // own, which brings the view's row height pass into the measurement.
        if (state.range(1) != 0)
            for (int r = 10; r <= rows; r += 10)
                ui::setTableRowHeight(panel, kTable, r, 55);
        settle();
        state.PauseTiming();
        std::string last;
        // The last row's formula is the end of the last column written, so text there shows that
        // the fill ran through.
        if (ui::getTableCellVal(panel, kTable, rows, 4, last) != ui::UIE_OK || last.empty())
            state.SkipWithError("the table was not filled");
        ui::deleteTableRows(panel, kTable, 1, -1);
        settle();
        state.ResumeTiming();
    }
    ui::discardPanel(panel);
    settle();
    state.SetItemsProcessed(state.iterations() * rows);
}

BENCHMARK(fillList)->Arg(100000)->Unit(benchmark::kMillisecond);
// The first number is the row count, the second turns the taller rows off or on.
BENCHMARK(fillTable)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // The resource has to be known before a benchmark loads the panel, and the view attached
    // before one is shown. The view is detached while the application object still exists.
    ui::addResource("fill.uir", kResource);
    qtui::ViewOptions options;
    options.dialogs = false;
    qtui::attachView(app, options);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qtui::detachView();
    return 0;
}
