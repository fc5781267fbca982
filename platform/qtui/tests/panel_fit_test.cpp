// Every panel of every compiled-in resource, shown offscreen: each text fits
// the control that shows it, no two controls overlap, and every control (its
// label included) lies inside its panel.
#include "view_fixture.h"

#include "platform/ui/resource_def.h"
#include "platform/ui/resource_registry.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace qtuitest;

// Controls a resource places on top of one another on purpose, as
// "resource/PANEL/CONTROL" pairs (either order), with the reason.
const std::set<std::pair<std::string, std::string>> kStackedOnPurpose = {
    // "Labels Off" takes the place of "Label" while the labels are shown.
    {"petro.uir/PETRO/KILL_LABEL", "petro.uir/PETRO/LABEL"},
    {"roroziri.uir/KENDRICK/KILL_LABEL", "roroziri.uir/KENDRICK/LABEL"},
    // The calculator shows one of its two Calculate buttons, by what it assigns.
    {"Formula Calculator.uir/MOLECAL/CALC_FORM", "Formula Calculator.uir/MOLECAL/CALC_NOHITS"},
    // A spectrum window's number stands over the graph's bottom left corner, where the window's
    // layout puts it (25 pixels above the graph's bottom); the hidden A and B read-outs wait
    // over its top right corner, and a phasing run that shows them lays them out below the graph.
    {"plotting.uir/PLOTPANEL/GRAPH", "plotting.uir/PLOTPANEL/NUMBER"},
    {"plotting.uir/PLOTPANEL/GRAPH", "plotting.uir/PLOTPANEL/A"},
    {"plotting.uir/PLOTPANEL/GRAPH", "plotting.uir/PLOTPANEL/B"},
};

// The widest values the program shows in controls whose range the resource
// leaves open: the calibration's terms and a cyclotron frequency.
const std::map<std::string, double> kWidestShown = {
    {"roroziri.uir/CALIBRATE/ATERM", 47536770.867829},
    {"roroziri.uir/CALIBRATE/BTERM", -3379711463.376564},
};
// The widest texts the program writes into text messages the resource leaves empty.
const std::map<std::string, std::string> kWidestText = {
    {"plotting.uir/PLOTPANEL/CTERM", "C Shift -180"},
    {"plotting.uir/PLOTPANEL/DROP", "Drop -0.999999"},
    {"plotting.uir/PLOTPANEL/RP", "12345678"},
    {"plotting.uir/PLOTPANEL/SCORE", "PhaseScore 10994905249.760805"},
    {"plotting.uir/PLOTPANEL/A", "Sweeprate -150.000000"},
    {"plotting.uir/PLOTPANEL/B", "Total_delay 0.123456"},
};
const std::map<std::pair<std::string, std::string>, double> kWidestInColumn = {
    {{"roroziri.uir/CALIBRATE/TABLE", "Frequency"}, 229502.06125},
    {{"roroziri.uir/CALIBRATE/TABLE", "CalA"}, 47536770.867829},
    {{"roroziri.uir/CALIBRATE/TABLE", "CalB"}, -3379711463.376564},
};

// Debug controls of the phasing panel that the resource keeps hidden below the panel's bottom
// edge (the panel is 376 high), where no user meets them; each "resource/PANEL/CONTROL: what".
// Nothing else may be added here: a new panel or a moved control must fit.
const std::set<std::string> kKnownFaults = {
    "phase.uir/PHASE/APODFIRST: outside its panel",
    "phase.uir/PHASE/BATCH: outside its panel",
    "phase.uir/PHASE/DEBUG: outside its panel",
    "phase.uir/PHASE/GO2: outside its panel",
    "phase.uir/PHASE/GO_2: outside its panel",
    "phase.uir/PHASE/GO_3: outside its panel",
    "phase.uir/PHASE/INVERSE: outside its panel",
    "phase.uir/PHASE/MANUAL: outside its panel",
    "phase.uir/PHASE/NSPEEDY: outside its panel",
    "phase.uir/PHASE/PHASED: outside its panel",
    "phase.uir/PHASE/PLUSONE: outside its panel",
    "phase.uir/PHASE/PLUSTEN: outside its panel",
    "phase.uir/PHASE/SCORE_HI: outside its panel",
    "phase.uir/PHASE/SCORE_LO: outside its panel",
    "phase.uir/PHASE/SKIPPOINTS: outside its panel",
    "phase.uir/PHASE/SPECIAL: outside its panel",
    "phase.uir/PHASE/TARSKSCTERM: outside its panel",
    "phase.uir/PHASE/TEST: outside its panel",
    "phase.uir/PHASE/TEST: overlaps phase.uir/PHASE/SCORE_HI",
    "phase.uir/PHASE/TEST_2: outside its panel",
};

// Panels the program widens to show more of their controls, with the size it gives them:
// "Exclude Regions from Peak Picking" widens the peak-search options to 600 to show the
// notch table and its count right of the other controls.
const std::map<std::string, QSize> kShownWider = {
    {"roroziri.uir/ANALYZE", QSize(600, 434)},
};

// One shown control: its widget's rectangle and its label's, in panel
// coordinates, and its name.
struct Shown {
    std::string name;
    ui::ControlKind kind;
    QRect box;
    QRect label; // empty when the control shows no label
};

bool isDecoration(ui::ControlKind k) {
    return k == ui::ControlKind::Decoration || k == ui::ControlKind::Picture;
}

QLabel* labelOf(QWidget* w) {
    if (!w->parentWidget())
        return nullptr;
    for (QLabel* l : w->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (l->buddy() == w && !l->text().isEmpty())
            return l;
    return nullptr;
}

// Horizontal room for text in a button: its width less the style's margins
// and, for check boxes and radio buttons, the indicator.
int textRoom(QAbstractButton* b) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    const bool check = b->inherits("QCheckBox") || b->inherits("QRadioButton");
    if (check) {
        const int indicator = b->style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, b);
        const int spacing = b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, b);
        return b->width() - indicator - spacing;
    }
    return b->width() - 2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, b);
}

class PanelFit : public ViewTest {
protected:
    // Checks one shown panel (a top-level panel or a tab page) against its
    // definition; appends its faults.
    void checkPanel(const std::string& where, int handle, const ui::PanelDef& def, QSize area,
                    std::vector<std::string>& faults) {
        std::vector<Shown> shown;
        for (const ui::ControlDef& cd : def.controls) {
            const ui::Control& c = cd.proto;
            const std::string name = where + "/" + c.constant;
            QWidget* w = view().controlWidget(handle, c.id);
            if (!w)
                continue;
            // Controls the program shows later are checked where they will stand.
            w->setVisible(true);
            Shown s{name, c.kind, w->geometry(), {}};
            if (QLabel* l = labelOf(w))
                s.label = l->geometry();
            const QFontMetrics fm(w->font());
            if (auto* b = dynamic_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) {
                if (fm.horizontalAdvance(QString(b->text()).remove('&')) > textRoom(b))
                    faults.push_back(name + ": text cut");
            } else if (auto* l = dynamic_cast<QLabel*>(w); l && c.kind == ui::ControlKind::TextMessage) {
                if (auto it = kWidestText.find(name); it != kWidestText.end())
                    ui::setCtrlVal(handle, c.id, it->second.c_str());
                if (fm.horizontalAdvance(l->text()) > l->contentsRect().width())
                    faults.push_back(name + ": text cut");
            } else if (auto* box = dynamic_cast<QAbstractSpinBox*>(w)) {
                if (!fitsWidest(handle, name, c, box))
                    faults.push_back(name + ": value cut");
            }
            if (auto* table = dynamic_cast<QTableView*>(w))
                checkColumns(name, c, table, faults);
            if (auto* tabs = dynamic_cast<QTabWidget*>(w))
                checkPages(name, handle, cd, tabs, faults);
            const QRect panel(QPoint(0, 0), area);
            if (!panel.contains(s.box) || (!s.label.isEmpty() && !panel.contains(s.label)))
                faults.push_back(name + ": outside its panel");
            shown.push_back(s);
        }
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const Shown& a = shown[i];
                const Shown& b = shown[j];
                if (isDecoration(a.kind) || isDecoration(b.kind))
                    continue;
                if (kStackedOnPurpose.count({a.name, b.name}) || kStackedOnPurpose.count({b.name, a.name}))
                    continue;
                const bool hit = a.box.intersects(b.box) ||
                                 (!a.label.isEmpty() && a.label.intersects(b.box)) ||
                                 (!b.label.isEmpty() && b.label.intersects(a.box)) ||
                                 (!a.label.isEmpty() && !b.label.isEmpty() && a.label.intersects(b.label));
                if (hit)
                    faults.push_back(a.name + ": overlaps " + b.name);
            }
    }

    // The value at its widest (the range's ends and the value as loaded, at
    // the control's precision) fits the box's edit field.
    bool fitsWidest(int handle, const std::string& name, const ui::Control& c, QAbstractSpinBox* box) {
        std::vector<double> values{numberOf(c.value)};
        if (auto it = kWidestShown.find(name); it != kWidestShown.end())
            values.push_back(it->second);
        if (c.minValue < c.maxValue) {
            values.push_back(c.minValue);
            values.push_back(c.maxValue);
        }
        auto* edit = box->findChild<QLineEdit*>();
        const int room = (edit ? edit->contentsRect().width() : box->width()) - 4;
        const QFontMetrics fm(box->font());
        bool fits = true;
        for (double v : values) {
            if (c.dataType == ui::DataType::Int)
                ui::setCtrlValue(handle, c.id, ui::Value(static_cast<int>(v)));
            else
                ui::setCtrlValue(handle, c.id, ui::Value(v));
            fits &= fm.horizontalAdvance(box->text()) <= room;
        }
        ui::setCtrlValue(handle, c.id, c.value);
        return fits;
    }

    // Each column's title, and the widest value the program puts in it,
    // fit the column.
    static void checkColumns(const std::string& name, const ui::Control& c, QTableView* table,
                             std::vector<std::string>& faults) {
        const QFontMetrics head(table->horizontalHeader()->font());
        const QFontMetrics cell(table->font());
        for (int i = 0; i < static_cast<int>(c.table.columns.size()); ++i) {
            const auto& col = c.table.columns[static_cast<size_t>(i)];
            const int room = table->horizontalHeader()->sectionSize(i) - 8;
            int wanted = head.horizontalAdvance(QString::fromStdString(col.label));
            if (auto it = kWidestInColumn.find({name, col.label}); it != kWidestInColumn.end())
                wanted =
                    std::max(wanted, cell.horizontalAdvance(QString::number(it->second, 'f', col.precision)));
            if (wanted > room)
                faults.push_back(name + ": column " + col.label + " cut");
        }
    }

    static double numberOf(const ui::Value& v) {
        if (const int* i = std::get_if<int>(&v))
            return *i;
        if (const double* d = std::get_if<double>(&v))
            return *d;
        return 0.0;
    }

    void checkPages(const std::string& name, int handle, const ui::ControlDef& cd, QTabWidget* tabs,
                    std::vector<std::string>& faults) {
        for (int p = 0; p < static_cast<int>(cd.pages.size()); ++p) {
            int page = 0;
            ASSERT_EQ(ui::getPanelHandleFromTabPage(handle, cd.proto.id, p, page), 0);
            ui::setActiveTabPage(handle, cd.proto.id, p);
            settle();
            checkPanel(name + "/" + cd.pages[static_cast<size_t>(p)].proto.constant, page,
                       cd.pages[static_cast<size_t>(p)], tabs->currentWidget()->size(), faults);
        }
        ui::setActiveTabPage(handle, cd.proto.id, 0);
    }
};

TEST_F(PanelFit, EveryPanelOfEveryResourceFitsItsTextsAndItsControls) {
    std::vector<std::string> faults;
    for (const std::string& resource : panels::panelResourceNames()) {
        ui::testing::registerStubCallbacks(resource);
        const ui::ResourceDef* def = ui::findResource(resource);
        ASSERT_NE(def, nullptr) << resource;
        for (const ui::PanelDef& pd : def->panels) {
            const int handle = ui::loadPanel(0, resource, pd.proto.resourceId);
            ASSERT_GT(handle, 0) << resource << " " << pd.proto.constant;
            ui::displayPanel(handle);
            settle();
            qtui::PanelWindow* w = view().panelWindow(handle);
            ASSERT_NE(w, nullptr);
            const std::string name = resource + "/" + pd.proto.constant;
            QSize area = w->size();
            if (auto it = kShownWider.find(name); it != kShownWider.end())
                area = area.expandedTo(it->second);
            checkPanel(name, handle, pd, area, faults);
            ui::discardPanel(handle);
            settle();
        }
    }
    std::set<std::string> found(faults.begin(), faults.end());
    for (const std::string& f : found)
        EXPECT_TRUE(kKnownFaults.count(f)) << f;
}

} // namespace
