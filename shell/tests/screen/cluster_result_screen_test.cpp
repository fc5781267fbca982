// The answer of Analyze > Mass Determination as a chemist reads it, on the screen of the test
// program's CTest entry: a frequency file of one isotope cluster dropped on the main window,
// Maximum Charge set below the cluster's charge in Analyze > Spectrum Properties..., the
// cursors set around the cluster and Mass Determination chosen. The Cluster Result panel lies
// inside the screen in front of the main window, and every line of its answer and of its red
// cautions fits its text whole, as the run gave them and at their widest (Maximum Charge 100,
// charge 99, masses of 30 kDa, every caution at once).
#include "shell/tests/screen/screen_fixture.h"

#include "deconv/commands/mass_commands.h"
#include "deconv/tests/cluster_windows.h"
#include "program/deconv_state.h"
#include "spectrum/freq_files.h"

#include "panels/deconv.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"

#include "platform/ui/controls.h"

#include <QScreen>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using screen_test::cutTexts;
using screen_test::FirstHourOnScreen;

// The texts of the cluster result panel that carry the answer and its cautions.
const std::vector<int> kAnswerTexts = {VIEWCLUSTER_CHARGE,   VIEWCLUSTER_MONOMZ, VIEWCLUSTER_MAMZ,
                                       VIEWCLUSTER_MONOMASS, VIEWCLUSTER_MAMASS, VIEWCLUSTER_RL,
                                       VIEWCLUSTER_CAUTION};

std::string text(int panel, int control) {
    std::string value;
    ui::getCtrlVal(panel, control, value);
    return value;
}

// The answer at its widest: the highest Maximum Charge, a charge of two digits, the masses and
// m/z of 30 kDa with six decimals, a reliability of two digits and six decimals, and every
// caution.
MassDeterminationResult widestAnswer() {
    MassDeterminationResult r;
    r.charge = 99;
    r.monoMz = 29999.999999;
    r.mostAbundantMz = 29999.999999;
    r.monoMass = 29999.999999;
    r.mostAbundantMass = 29999.999999;
    r.mostAbundant = 99;
    r.reliability = 88.888888;
    r.maxCharge = 100;
    r.chargeAtMaximum = true;
    r.betterCharge = 99;
    r.betterMonoMass = 29999.999999;
    r.unreliable = true;
    return r;
}

// The answer's texts that the panel does not show whole: lines cut at the side by cutTexts, and
// texts whose lines reach above or below their control.
std::vector<std::string> cutAnswer(qtui::View& view, int panel) {
    std::vector<std::string> faults;
    QWidget* window = view.panelWindow(panel);
    for (const std::string& cut : cutTexts(window))
        faults.push_back(cut + " is cut");
    for (int control : kAnswerTexts) {
        auto* label = qobject_cast<QLabel*>(view.controlWidget(panel, control));
        if (label == nullptr) {
            faults.push_back("control " + std::to_string(control) + " shows no text");
            continue;
        }
        if (!label->isVisibleTo(window)) {
            faults.push_back("text \"" + label->text().toStdString() + "\" is not shown");
            continue;
        }
        // The lines as the label lays them out in its room, centred from top to bottom.
        const QRect room = label->contentsRect();
        const QRect needed = label->fontMetrics().boundingRect(room, int(label->alignment()), label->text());
        if (needed.top() < room.top() || needed.bottom() > room.bottom())
            faults.push_back("text \"" + label->text().toStdString() + "\" needs " +
                             std::to_string(needed.height()) + " pixels of height in " +
                             std::to_string(room.height()));
    }
    return faults;
}

TEST_F(FirstHourOnScreen, TheClusterResultShowsItsAnswerAndCautionsWholeInFrontOfTheMainWindow) {
    ASSERT_GT(gMainPanel, 0);
    // A 17+ cluster of 17 kDa over noise, as a frequency file of the program's own.
    const cluster_windows::ClusterWindow cluster = cluster_windows::clusterWindow({17000.0, 17, 100.0, 3});
    const std::string path = root_ + "/cluster.qfd";
    ASSERT_EQ(writeVersion10QfdFile(cluster.record, path, 0), 0);
    ASSERT_EQ(ui::userDropFiles(gMainPanel, {path}), ui::UIE_OK);
    settle();
    const int spectrum = gSpectrumSlots[0].panel;
    ASSERT_GT(spectrum, 0);

    // Maximum Charge 10 in Spectrum Properties, below the cluster's charge.
    ASSERT_EQ(ui::userSelectMenuItem(gMainMenuBar, PARENTMENU_ANALYZE_SPECPROPS), ui::UIE_OK);
    settle();
    ASSERT_EQ(ui::userSetCtrlVal(gSpecPropsPanel, VIEWPROPS_MAXCHARGE, ui::Value(10)), ui::UIE_OK);
    ASSERT_EQ(ui::userPressButton(gSpecPropsPanel, VIEWPROPS_OKAY), ui::UIE_OK);
    settle();

    // Zoomed in on the cluster, the cursors around it, then Mass Determination.
    const auto setCursors = [spectrum](double low, double high) {
        return ui::userMoveGraphCursor(spectrum, PLOTPANEL_GRAPH, 1, low, 0.0, true) == ui::UIE_OK &&
               ui::userMoveGraphCursor(spectrum, PLOTPANEL_GRAPH, 2, high, 0.0, true) == ui::UIE_OK;
    };
    ASSERT_EQ(ui::userActivatePanel(spectrum), ui::UIE_OK);
    ASSERT_TRUE(setCursors(cluster.lowMz - 1.0, cluster.highMz + 1.0));
    ASSERT_EQ(ui::userSelectMenuItem(gSpectrumSlots[0].menuBar, PLOTMENU_ZOOM_IN), ui::UIE_OK);
    settle();
    ASSERT_TRUE(setCursors(cluster.lowMz, cluster.highMz));
    ASSERT_EQ(ui::userSelectMenuItem(gMainMenuBar, PARENTMENU_ANALYZE_MASS), ui::UIE_OK);
    settle();
    const int panel = gClusterResultPanel;
    ASSERT_GT(panel, 0);
    EXPECT_EQ(
        text(panel, VIEWCLUSTER_CAUTION).rfind("Caution: the charge may exceed Maximum Charge (10).\n", 0),
        0u)
        << text(panel, VIEWCLUSTER_CAUTION);

    qtui::PanelWindow* window = view_->panelWindow(panel);
    qtui::PanelWindow* main = view_->panelWindow(gMainPanel);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(framed({window, main})) << "no window manager framed the windows";
    settle();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(area.contains(frame))
        << "framed window " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
        << " on a screen of " << area.width() << "x" << area.height();
    {
        SCOPED_TRACE("the answer of the run");
        for (const std::string& fault : cutAnswer(*view_, panel))
            ADD_FAILURE() << fault;
    }

    // In front of the main window, also once a click made the main window the active one: at
    // the middle of the part of the panel over the main window the X server finds the panel.
    EXPECT_TRUE(clickMainMenuBar());
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->transientParent(), main->windowHandle());
    const QRect over = window->geometry() & main->geometry();
    ASSERT_FALSE(over.isEmpty());
    EXPECT_EQ(QGuiApplication::topLevelAt(over.center()), window->windowHandle())
        << "the panel is not in front at " << over.center().x() << "," << over.center().y();

    showClusterAnswer(widestAnswer());
    settle();
    {
        SCOPED_TRACE("the widest answer");
        const std::string caution = text(panel, VIEWCLUSTER_CAUTION);
        ASSERT_EQ(std::count(caution.begin(), caution.end(), '\n'), 3) << caution;
        for (const std::string& fault : cutAnswer(*view_, panel))
            ADD_FAILURE() << fault;
    }
}

} // namespace
