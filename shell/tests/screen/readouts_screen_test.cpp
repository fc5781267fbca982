// Numbers, headings and boxes as a chemist reads them through a day's work, on the screen of
// the test program's CTest entry: the peak list shows its widest numbers (the largest S/N
// beside the list's scroll bar) whole; the calibration table's columns hold the widest
// frequency and S/N; the tick labels of tiled spectrum windows stay inside the window; a box
// shows its title once and opens centred over the window it belongs to (the main window when
// none); the Kendrick list has one check box a row and parts its series by lines, not blank
// rows; and every column of Petro Panels' pages has its heading whole.
#include "shell/tests/screen/screen_fixture.h"

#include "formula/kendrick.h"
#include "peaks/commands/peak_list.h"
#include "program/spectrum_state.h"
#include "windows/panel_layout.h"

#include "panels/petro.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"

#include "platform/qtui/control_views.h"
#include "platform/qtui/graph_widget.h"
#include "platform/qtui/popup_dialogs.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/popups.h"

#include <QHeaderView>
#include <QListView>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>

#include <string>
#include <vector>

namespace {

using screen_test::FirstHourOnScreen;
using screen_test::PanelOfTheHour;

// The widest values the program writes into its lists and tables: an m/z below 3000 with the
// peak list's seven decimals, a frequency below 10 MHz (six decimals in the list, five in the
// calibration table), a scaled abundance below 10^10, a resolving power below 10^7 and an S/N
// below 10^9 (four decimals in the list, two in the table), beside the S/N a user met.
constexpr double kWidestMz = 2999.9999999;
constexpr double kWidestFrequency = 9999999.999999;
constexpr double kWidestAbundance = 9999999999.999;
constexpr double kWidestRp = 9999999.0;
constexpr double kWidestSn = 999999999.9999;
constexpr double kMetSn = 13394281.8008;

std::string describe(const QRect& r) {
    return std::to_string(r.left()) + ".." + std::to_string(r.right());
}

// Fields of each given row that do not lie whole inside the list's viewport, or that lie on
// another field of their row.
std::vector<std::string> cutFields(const QListView& list, const std::vector<int>& rows) {
    std::vector<std::string> faults;
    const QRect shown = list.viewport()->rect();
    for (int row : rows) {
        const std::vector<QRect> fields = qtui::listRowFieldRects(list, row);
        if (fields.empty())
            faults.push_back("row " + std::to_string(row) + " shows no fields");
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].left() < shown.left() || fields[i].right() > shown.right())
                faults.push_back("row " + std::to_string(row) + " field " + std::to_string(i) + " at " +
                                 describe(fields[i]) + " in a row of " + describe(shown));
            if (i > 0 && fields[i].left() <= fields[i - 1].right())
                faults.push_back("row " + std::to_string(row) + " field " + std::to_string(i) +
                                 " lies on field " + std::to_string(i - 1));
        }
    }
    return faults;
}

TEST_F(FirstHourOnScreen, ThePeakListShowsItsWidestNumbersWholeBesideItsScrollBar) {
    const int panel = shownPanel({"roroziri.uir", "PEAKLIST2"});
    ASSERT_GT(panel, 0);
    for (int i = 0; i < 40; ++i) {
        const double sn = i % 2 == 0 ? kWidestSn : kMetSn;
        ui::insertListItem(panel, PEAKLIST2_NUMBER, -1,
                           peakRowText(99990 + i, kWidestMz, 7, kWidestFrequency, 6, 100.0, 3,
                                       kWidestAbundance, 3, kWidestRp, sn),
                           ui::Value(i));
    }
    settle();
    ASSERT_TRUE(exposed({view_->panelWindow(panel)}));
    auto* list = qobject_cast<QListView*>(view_->controlWidget(panel, PEAKLIST2_NUMBER));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->verticalScrollBar()->isVisible()) << "40 rows need the scroll bar";
    for (const std::string& fault : cutFields(*list, {0, 1}))
        ADD_FAILURE() << fault;
}

// The width a table cell needs for its text as the table draws it, against its column's.
TEST_F(FirstHourOnScreen, TheCalibrationTableHoldsTheWidestFrequencyMassesAndSignalToNoise) {
    const int panel = shownPanel({"roroziri.uir", "CALIBRATE"});
    ASSERT_GT(panel, 0);
    ASSERT_EQ(ui::insertTableRows(panel, CALIBRATE_TABLE, -1, 2), 0);
    // The table's frequencies have five decimals, its S/N two.
    ui::setTableCellVal(panel, CALIBRATE_TABLE, 1, 2, 9999999.99999);
    ui::setTableCellVal(panel, CALIBRATE_TABLE, 2, 2, 612079.28370);
    for (int column : {3, 4})
        ui::setTableCellVal(panel, CALIBRATE_TABLE, 1, column, kWidestMz);
    ui::setTableCellVal(panel, CALIBRATE_TABLE, 1, 8, 999999999.99);
    ui::setTableCellVal(panel, CALIBRATE_TABLE, 2, 8, kMetSn);
    settle();
    ASSERT_TRUE(exposed({view_->panelWindow(panel)}));
    auto* table = qobject_cast<QTableView*>(view_->controlWidget(panel, CALIBRATE_TABLE));
    ASSERT_NE(table, nullptr);
    // A cell draws its text between margins of the focus frame's width and a pixel.
    const int margins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    for (int column : {2, 3, 4, 8})
        for (int row : {1, 2}) {
            const QString text = table->model()->index(row - 1, column - 1).data().toString();
            EXPECT_LE(table->fontMetrics().horizontalAdvance(text) + margins, table->columnWidth(column - 1))
                << "column " << column << " (\""
                << table->model()->headerData(column - 1, Qt::Horizontal).toString().toStdString()
                << "\") cuts \"" << text.toStdString() << "\"";
        }
}

// The tick labels of a graph, in its window's pixels.
std::vector<std::pair<QString, QRect>> tickLabels(QWidget* window, const qtui::GraphWidget& graph) {
    const qtui::GraphLayout& layout = graph.layout();
    const QFontMetrics fm(qtui::graphLabelFont());
    std::vector<std::pair<QString, QRect>> labels;
    for (std::size_t i = 0; i < layout.x.ticks.size(); ++i) {
        const QRect r = qtui::xTickLabelRect(layout, fm, i);
        labels.emplace_back(layout.x.labels[i], QRect(graph.mapTo(window, r.topLeft()), r.size()));
    }
    return labels;
}

TEST_F(FirstHourOnScreen, TiledSpectrumWindowsShowTheirAxisLabelsWhole) {
    ASSERT_GT(gMainPanel, 0);
    ASSERT_TRUE(openSpectra(4));
    // The spectra on the m/z axis up to the high mass, whose last label stands at the right end.
    for (int slot = 0; slot < 4; ++slot) {
        ui::setActivePanel(gSpectrumSlots[static_cast<std::size_t>(slot)].panel);
        settle();
        gCurrentSlot = slot;
        ASSERT_EQ(ui::userSelectMenuItem(gMainMenuBar, PARENTMENU_PROCESS_GO), ui::UIE_OK);
        settle();
    }
    for (const auto& [rows, columns] : {std::pair{2, 2}, std::pair{1, 3}, std::pair{1, 1}}) {
        SetPanelLayout(rows, columns);
        settle();
        // The windows the layout tiles: as many as it has cells, in slot order.
        const int tiled = std::min(4, rows * columns);
        for (int slot = 0; slot < tiled; ++slot) {
            const int panel = gSpectrumSlots[static_cast<std::size_t>(slot)].panel;
            SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns) + " window " +
                         std::to_string(slot));
            QWidget* window = view_->panelWindow(panel);
            auto* graph = dynamic_cast<qtui::GraphWidget*>(view_->controlWidget(panel, PLOTPANEL_GRAPH));
            ASSERT_NE(graph, nullptr);
            if (!window->isVisible())
                continue;
            const QRect graphRect(graph->mapTo(window, QPoint(0, 0)), graph->size());
            EXPECT_TRUE(window->rect().contains(graphRect))
                << "graph " << describe(graphRect) << " in a window of " << describe(window->rect());
            const auto labels = tickLabels(window, *graph);
            EXPECT_FALSE(labels.empty());
            for (const auto& [text, rect] : labels) {
                EXPECT_TRUE(graphRect.contains(rect) && window->rect().contains(rect))
                    << "label \"" << text.toStdString() << "\" at " << describe(rect) << " in a graph of "
                    << describe(graphRect) << " and a window of " << describe(window->rect());
                // No other tiled window lies over the label.
                for (int other = 0; other < tiled; ++other) {
                    QWidget* frame = view_->panelFrame(gSpectrumSlots[static_cast<std::size_t>(other)].panel);
                    if (other == slot || !frame || !frame->isVisible())
                        continue;
                    const QRect covering(window->mapFrom(frame->parentWidget(), frame->pos()), frame->size());
                    EXPECT_FALSE(covering.intersects(rect))
                        << "window " << other << " at " << describe(covering) << " lies over the label \""
                        << text.toStdString() << "\" at " << describe(rect);
                }
            }
        }
    }
}

// What a box showed, and where, the window manager's frame included.
struct ShownBox {
    QString title;
    QString text;
    QString informative;
    QRect frame;
};

// Answers the next box as soon as the window manager has framed it, noting what it showed.
void answerWhenFramed(ShownBox& shown) {
    auto* timer = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, &shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        const bool ready = box && box->windowHandle() && box->windowHandle()->isExposed() &&
                           box->frameGeometry() != box->geometry();
        if (!ready && ++*tries < 100)
            return;
        timer->deleteLater();
        if (!box)
            return;
        // A moment for a last move of the window to arrive.
        QTest::qWait(100);
        shown = {box->windowTitle(), box->text(), box->informativeText(), box->frameGeometry()};
        box->done(0);
    });
    timer->start(30);
}

// A box a window's command asks for.
struct AskedBox {
    int window; // the top-level window it belongs to
    int asker;  // the panel whose command asks for it: the window, or a spectrum window in it
    bool confirm;
    const char* title;
    const char* text;
    const char* informative; // the title again where it carries the question
};

const AskedBox* gAsked = nullptr;

int askTheBox(int /*panel*/, int event, void* /*data*/, int /*d1*/, int /*d2*/) {
    if (event == ui::EVENT_COMMIT && gAsked) {
        if (gAsked->confirm)
            ui::confirmPopup(gAsked->title, gAsked->text);
        else
            ui::messagePopup(gAsked->title, gAsked->text);
    }
    return 0;
}

TEST_F(FirstHourOnScreen, ABoxShowsItsTitleOnceAndOpensCentredOverTheWindowItBelongsTo) {
    const int spectrum = openSpectrum();
    ASSERT_GT(spectrum, 0);
    const int batch = shownPanel({"batch.uir", "BATCH"});
    ASSERT_GT(batch, 0);
    settle();
    ASSERT_TRUE(framed({view_->panelWindow(batch), view_->panelWindow(gMainPanel)}));
    qtui::QtPopups dialogs(*view_);
    ui::PopupBackend* scripted = ui::setPopupBackend(&dialogs);
    const AskedBox cases[] = {
        {batch, batch, false, "Batch Finished", "12 files processed.", ""},
        {batch, batch, true, "Are you sure you want to stop batch processing?", "Check yes or no.",
         "Are you sure you want to stop batch processing?"},
        // A spectrum window's box belongs to the main window that holds it.
        {gMainPanel, spectrum, false, "Operator Error", "No Spectrum Chosen", ""},
    };
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const AskedBox& c : cases) {
        SCOPED_TRACE(c.title);
        ui::installPanelCallback(c.asker, &askTheBox, nullptr);
        gAsked = &c;
        ShownBox shown;
        answerWhenFramed(shown);
        ui::callPanelCallback(c.asker, ui::EVENT_COMMIT);
        gAsked = nullptr;
        settle();
        EXPECT_EQ(shown.title.toStdString(), c.title);
        EXPECT_EQ(shown.text.toStdString(), c.text);
        EXPECT_EQ(shown.informative.toStdString(), c.informative);
        EXPECT_TRUE(area.contains(shown.frame));
        const QWidget& window = *view_->panelWindow(c.window);
        const QRect owner = window.frameGeometry();
        // Now and then Qt takes a window's frame measures while the window manager's frame is
        // still 1x1, and keeps them however often the window is mapped again (a frame of 1x1
        // that does not hold its window): where the window's frame then stands is not known,
        // and the box's place cannot be judged.
        if (!owner.contains(window.geometry()))
            continue;
        // Centred over its window, unless the screen's edge holds it in.
        const QPoint off = shown.frame.center() - owner.center();
        const bool heldIn = shown.frame.left() == area.left() || shown.frame.top() == area.top() ||
                            shown.frame.right() == area.right() || shown.frame.bottom() == area.bottom();
        EXPECT_TRUE(heldIn || (std::abs(off.x()) <= 2 && std::abs(off.y()) <= 2))
            << "box at " << shown.frame.x() << "," << shown.frame.y() << " " << shown.frame.width() << "x"
            << shown.frame.height() << ", its window at " << owner.x() << "," << owner.y() << " "
            << owner.width() << "x" << owner.height();
    }
    ui::setPopupBackend(scripted);
}

TEST_F(FirstHourOnScreen, TheKendrickListHasOneCheckBoxARowAndPartsItsSeriesByLines) {
    const int panel = shownPanel({"roroziri.uir", "KENDRICK"});
    ASSERT_GT(panel, 0);
    // Rows as the Kendrick analysis writes them: two series of the odd block, the asterisk row,
    // one series of the even block.
    const auto row = [](int number, double mz, int flag, int series) {
        const double values[] = {
            static_cast<double>(number), mz, 100.0, mz / 1.0011177, 611, static_cast<double>(flag), -5, 179,
            static_cast<double>(series)};
        std::string text;
        for (std::size_t i = 0; i < kKendrickListColumns.size(); ++i)
            text += ui::listColumnCode(kKendrickListColumns[i], 'c') +
                    std::to_string(values[i]).substr(0, i == 1 || i == 3 ? 10
                                                        : i == 2         ? 8
                                                                         : 4);
        return text;
    };
    const std::vector<std::string> rows = {
        row(1, 611.50388, 1, 0), row(2, 625.51953, 1, 0), "",
        row(3, 491.41134, 1, 1), std::string(107, '*'),   row(1, 612.51, 0, 0)};
    for (std::size_t i = 0; i < rows.size(); ++i)
        ui::insertListItem(panel, KENDRICK_NUMBER, -1, rows[i], ui::Value(static_cast<int>(i)));
    settle();
    ASSERT_TRUE(exposed({view_->panelWindow(panel)}));
    auto* list = qobject_cast<QListView*>(view_->controlWidget(panel, KENDRICK_NUMBER));
    ASSERT_NE(list, nullptr);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const QModelIndex index = list->model()->index(static_cast<int>(i), 0);
        const bool blank = rows[i].empty();
        EXPECT_EQ(qtui::listRowIsDivider(*list, static_cast<int>(i)), blank);
        // A check box on every row but the line between two series.
        EXPECT_EQ(index.data(Qt::CheckStateRole).isValid(), !blank);
        EXPECT_EQ(index.flags().testFlag(Qt::ItemIsUserCheckable), !blank);
        // No blank row: the line is a thin row, well below the height of a row of text.
        if (blank)
            EXPECT_LT(list->visualRect(index).height(), list->fontMetrics().height() / 2);
        else
            EXPECT_GE(list->visualRect(index).height(), list->fontMetrics().height());
    }
    for (const std::string& fault : cutFields(*list, {0, 1, 3, 5}))
        ADD_FAILURE() << fault;
}

TEST_F(FirstHourOnScreen, EveryColumnOfPetroPanelsPagesHasItsHeadingWhole) {
    const int petro = shownPanel({"petro.uir", "PETRO"});
    ASSERT_GT(petro, 0);
    std::vector<int> pages;
    for (int h : ui::panelHandles())
        if (const ui::Panel* p = ui::findPanel(h); p && p->tabOwner == petro)
            pages.push_back(h);
    ASSERT_EQ(pages.size(), 5u);
    for (int page : pages) {
        const ui::Panel* p = ui::findPanel(page);
        SCOPED_TRACE(p->constant);
        ASSERT_EQ(ui::displayPanel(page), 0);
        for (int i = 0; i < static_cast<int>(pages.size()); ++i)
            if (pages[static_cast<std::size_t>(i)] == page)
                ui::userSetActiveTabPage(petro, PETRO_TAB, i);
        settle();
        for (const auto& [id, c] : p->controls) {
            if (c.kind != ui::ControlKind::Table)
                continue;
            auto* table = qobject_cast<QTableView*>(view_->controlWidget(page, id));
            ASSERT_NE(table, nullptr);
            QHeaderView* header = table->horizontalHeader();
            for (int j = 0; j < header->count(); ++j) {
                const QString heading = table->model()->headerData(j, Qt::Horizontal).toString();
                EXPECT_FALSE(heading.trimmed().isEmpty()) << "column " << j + 1 << " has no heading";
                const int needed = header->fontMetrics().horizontalAdvance(heading) +
                                   2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
                EXPECT_LE(needed, header->sectionSize(j))
                    << "heading \"" << heading.toStdString() << "\" of column " << j + 1 << " is cut";
            }
        }
    }
}

} // namespace
