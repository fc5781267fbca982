// The setting definitions against the panel resources and the settings readers: each defined
// control's start value and range in its resource equal the definition; every value-carrying
// control of the panels that configure processing, peak search, calibration, the Kendrick and
// petroleomics analyses, deconvolution and the batch runs has a definition or is listed below
// as a read-out; the readers put file values through the definitions.
#include "program/setting_definitions.h"

#include "program/preference_files.h"
#include "program/preference_state.h"
#include "program/program_state.h"
#include "program/settings_text.h"
#include "program/tests/settings_test_env.h"

#include "panels/Formula Calculator.h"
#include "panels/Formula Calculator2.h"
#include "panels/batch.h"
#include "panels/batchphaseseek.h"
#include "panels/deconv.h"
#include "panels/panel_resources.h"
#include "panels/petro.h"
#include "panels/phase.h"
#include "panels/phase_optimize.h"
#include "panels/phasefix.h"
#include "panels/phaseseek.h"
#include "panels/roroziri.h"

#include "platform/ui/controls.h"
#include "platform/ui/panels.h"
#include "platform/ui/resource_def.h"
#include "platform/ui/resource_registry.h"
#include "platform/ui/status_codes.h"
#include "platform/ui/testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace {

using settings_test::SettingsTest;

// Searches the registered resource definition, not a loaded panel, so it shows the start state
// before any setting is applied. The result points into that definition and is null when the
// resource, the panel or the control id is unknown.
const ui::Control* resourceControl(std::string_view resource, int panel, int control) {
    const ui::ResourceDef* def = ui::findResource(resource);
    if (def == nullptr || def->panel(panel) == nullptr)
        return nullptr;
    for (const ui::ControlDef& c : def->panel(panel)->controls)
        if (c.proto.id == control)
            return &c.proto;
    return nullptr;
}

// Brings int and double values to one type for comparison. Anything else becomes NaN, which equals
// nothing, so a text value fails an EXPECT_EQ instead of passing as 0.
double numberOf(const ui::Value& value) {
    if (const int* i = std::get_if<int>(&value))
        return *i;
    if (const double* d = std::get_if<double>(&value))
        return *d;
    return std::numeric_limits<double>::quiet_NaN();
}

// The kinds for which the tests below compare data type and range besides the value.
bool isNumberKind(ui::ControlKind kind) {
    return kind == ui::ControlKind::Numeric || kind == ui::ControlKind::ColorNumeric;
}

// The two-state kinds. Their value is compared as a number, but no range is expected of them.
bool isSwitchKind(ui::ControlKind kind) {
    using K = ui::ControlKind;
    return kind == K::CheckBox || kind == K::ToggleButton || kind == K::BinarySwitch ||
           kind == K::RadioButton;
}

// The panels whose controls configure a run, by resource.
struct ConfiguringPanel {
    // The resource name and the panel number are used together in every lookup below; neither is
    // enough by itself.
    const char* resource;
    int panel;
};
// This table decides how far two tests reach: the one that wants every value-carrying control
// defined or listed, and the one that applies the definitions to loaded panels. A panel added here
// must have all such controls covered by a definition or by an entry in kNoSettings.
const ConfiguringPanel kConfiguringPanels[] = {
    {"roroziri.uir", PROCESS},
    {"roroziri.uir", ANALYZE},
    {"roroziri.uir", CALIBRATE},
    {"roroziri.uir", KENDRICK},
    {"petro.uir", PETRO},
    {"batch.uir", BATCH},
    {"batch.uir", BATCHQFD},
    {"deconv.uir", OPTIONS},
    {"deconv.uir", TRANSFORM},
    {"deconv.uir", VIEWPROPS},
    {"deconv.uir", VIEWCLUSTER},
    {"deconv.uir", VIEWTHRASHSEQ},
    {"deconv.uir", WMATCH},
    {"deconv.uir", WMATCHRANGE},
    {"Formula Calculator.uir", MOLECAL},
    {"Formula Calculator2.uir", MOLECALUNO},
    {"phase.uir", PHASE},
    {"phase.uir", PHASE2},
    {"roroziri.uir", PEAKLIST2},
    {"roroziri.uir", CHANGECAL},
    {"roroziri.uir", CHANGECAL2},
    {"roroziri.uir", RECALSPEC},
    {"batch.uir", REPHASENEW},
    {"batch.uir", REPHASEQFD},
    {"batch.uir", ZOV},
    {"phase_optimize.uir", PHASEOPT},
    {"phase_optimize.uir", MANEXC},
    {"phasefix.uir", PHASEFIX},
    {"phase.uir", PHASEMAN},
    {"phase.uir", MPHASE},
    {"batchphaseseek.uir", BATCHPHASESEEK},
    {"batchphaseseek.uir", BATCHPHASESEEK2},
    {"batchphaseseek.uir", BATCHPHASESEEK3},
    {"batchphaseseek.uir", BATCHPSSAVERANGE},
    {"batchphaseseek.uir", BATCHPSSAVERANGE2},
    {"batchphaseseek.uir", BATCHPSPAIRRANGE},
    {"roroziri.uir", UPDATECAL},
    {"phaseseek.uir", PHASESEEK},
};

// Value-carrying controls of those panels that are no setting, each with the reason.
struct NoSetting {
    const char* resource;
    int panel;
    int control;
    // Not only a note for the reader: when the text contains "read by nothing" or "not used", the
    // coverage test also demands that the control be hidden or dimmed. Rewording a reason can
    // therefore switch that check on or off.
    const char* reason;
};
// An entry must name an existing control that carries a value and has no definition. When a
// control listed here becomes a setting, its entry has to go, or the coverage test fails.
const NoSetting kNoSettings[] = {
    {"roroziri.uir", CALIBRATE, CALIBRATE_POINTS, "read-out: rows of the calibration table"},
    {"roroziri.uir", CALIBRATE, CALIBRATE_RMS, "read-out: RMS error of the fit"},
    {"roroziri.uir", CALIBRATE, CALIBRATE_ATERM,
     "the current spectrum's calibration term A, filled from the record and the fit"},
    {"roroziri.uir", CALIBRATE, CALIBRATE_BTERM, "the current spectrum's calibration term B"},
    {"roroziri.uir", CALIBRATE, CALIBRATE_B, "the magnetic field that term A stands for"},
    {"roroziri.uir", CALIBRATE, CALIBRATE_TRAPS, "the current spectrum's trap-plate voltage"},
    {"roroziri.uir", CALIBRATE, CALIBRATE_INPUT, "theoretical m/z typed for the active table row"},
    {"roroziri.uir", KENDRICK, KENDRICK_CURR_K_ABUN, "read-out: abundance of the series shown"},
    {"roroziri.uir", KENDRICK, KENDRICK_CURR_GROUPNUM, "read-out: number of the series shown"},
    {"roroziri.uir", KENDRICK, KENDRICK_STRING, "text of one table search"},
    {"roroziri.uir", KENDRICK, KENDRICK_SEARCHED, "read-out: where the table search stands"},
    {"roroziri.uir", KENDRICK, KENDRICK_RMS, "read-out of the assignment"},
    {"roroziri.uir", KENDRICK, KENDRICK_RMS_OUTLIER, "read-out of the assignment"},
    {"roroziri.uir", KENDRICK, KENDRICK_PERCENT, "read-out of the assignment"},
    {"roroziri.uir", KENDRICK, KENDRICK_PERCENT2, "read-out of the assignment"},
    {"petro.uir", PETRO, PETRO_RMS, "read-out of the assignment"},
    {"petro.uir", PETRO, PETRO_RMS_OUTLIER, "read-out of the assignment"},
    {"petro.uir", PETRO, PETRO_PERCENT, "read-out of the assignment"},
    {"petro.uir", PETRO, PETRO_PERCENT2, "read-out of the assignment"},
    {"petro.uir", PETRO, PETRO_ASSIGNED, "read-out of the assignment"},
    {"batch.uir", BATCH, BATCH_FILENAME, "read-out: file in progress"},
    {"batch.uir", BATCH, BATCH_MESSAGE, "read-out: status"},
    {"batch.uir", BATCH, BATCH_SCANS, "read-out: scan progress"},
    {"batch.uir", BATCH, BATCH_FINISHED, "read-out: file progress"},
    {"batch.uir", BATCH, BATCH_NUMFILES, "hand-over of the file list from the menu"},
    {"batch.uir", BATCH, BATCH_FILETYPE, "hand-over of the file list from the menu"},
    {"batch.uir", BATCH, BATCH_LISTPTR, "hand-over of the file list from the menu"},
    {"batch.uir", BATCHQFD, BATCHQFD_FILENAME, "read-out: file in progress"},
    {"batch.uir", BATCHQFD, BATCHQFD_MESSAGE, "read-out: status"},
    {"batch.uir", BATCHQFD, BATCHQFD_SCANS, "read-out: not used"},
    {"batch.uir", BATCHQFD, BATCHQFD_FINISHED, "read-out: file progress"},
    {"batch.uir", BATCHQFD, BATCHQFD_NUMFILES, "hand-over of the file list from the menu"},
    {"batch.uir", BATCHQFD, BATCHQFD_FILETYPE, "hand-over of the file list from the menu"},
    {"batch.uir", BATCHQFD, BATCHQFD_LISTPTR, "hand-over of the file list from the menu"},
    {"deconv.uir", VIEWCLUSTER, VIEWCLUSTER_NUMBER, "read-out: number of the cluster shown"},
    {"deconv.uir", WMATCH, WMATCH_CHARGE, "its items are the charges of one match, filled per match"},
    {"deconv.uir", WMATCHRANGE, WMATCHRANGE_FIRSTINDEX, "span of one match, filled from the graph cursors"},
    {"deconv.uir", WMATCHRANGE, WMATCHRANGE_LASTINDEX, "span of one match, filled from the graph cursors"},
    {"deconv.uir", WMATCHRANGE, WMATCHRANGE_MZ1, "span of one match, filled from the graph cursors"},
    {"deconv.uir", WMATCHRANGE, WMATCHRANGE_MZ2, "span of one match, filled from the graph cursors"},
    {"Formula Calculator2.uir", MOLECALUNO, MOLECALUNO_MZ,
     "the m/z to be explained, filled by whoever opens the panel"},
    {"Formula Calculator2.uir", MOLECALUNO, MOLECALUNO_THEORMASS,
     "read-out: mass of the candidate last assigned"},
    {"Formula Calculator2.uir", MOLECALUNO, MOLECALUNO_ODDEVEN,
     "hand-over from the opener: the Kendrick block"},
    {"Formula Calculator2.uir", MOLECALUNO, MOLECALUNO_KENINDEX,
     "hand-over from the opener: the record's index"},
    {"Formula Calculator2.uir", MOLECALUNO, MOLECALUNO_OP_INDEX,
     "hand-over from the opener: which command opened it"},
    {"phase.uir", PHASE, PHASE_DISPERSION, "read-out: whether the companion window takes part"},
    {"phase.uir", PHASE, PHASE_PHASED, "hidden and read by nothing"},
    {"phase.uir", PHASE, PHASE_PLUSTEN, "hidden and read by nothing"},
    {"phase.uir", PHASE, PHASE_PLUSONE, "hidden and read by nothing"},
    {"phase.uir", PHASE, PHASE_NSPEEDY, "hidden and read by nothing"},
    {"phase.uir", PHASE, PHASE_USEDELAYF,
     "read by nothing: the extra point comes from the record or a prompt"},
    {"roroziri.uir", PEAKLIST2, PEAKLIST2_REDRAWPEAKLIST,
     "a toggle that acts as a button: it redraws the list"},
    {"roroziri.uir", PEAKLIST2, PEAKLIST2_TALLPEAK, "read-out: the tallest peak of the list"},
    {"roroziri.uir", CHANGECAL, CHANGECAL_PROGRESS, "read-out: files processed"},
    {"roroziri.uir", CHANGECAL2, CHANGECAL2_PROGRESS, "read-out: files processed"},
    {"batch.uir", REPHASENEW, REPHASENEW_PROGRESS, "read-out: progress"},
    {"batch.uir", REPHASENEW, REPHASENEW_UPDATE, "read-out: status"},
    {"batch.uir", REPHASEQFD, REPHASEQFD_PROGRESS, "read-out: progress"},
    {"batch.uir", REPHASEQFD, REPHASEQFD_UPDATE, "read-out: status"},
    {"batch.uir", ZOV, ZOV_PROCESSPTS,
     "its items are the segment sizes the current spectrum allows, filled when the panel opens"},
    {"batch.uir", ZOV, ZOV_STEP,
     "its items are the steps the current spectrum allows, filled when the panel opens"},
    {"batch.uir", ZOV, ZOV_NUMBER, "its items are the segment counts that fit, filled when the panel opens"},
    {"batch.uir", ZOV, ZOV_AVAIL, "read-out: points available"},
    {"batch.uir", ZOV, ZOV_USED, "read-out: points required"},
    {"batch.uir", ZOV, ZOV_PROGRESS, "read-out: segments done"},
    {"phase_optimize.uir", PHASEOPT, PHASEOPT_STARTRAD, "derived: Start (degrees) in rad"},
    {"phase_optimize.uir", PHASEOPT, PHASEOPT_ENDRAD, "derived: End (degrees) in rad"},
    {"phase_optimize.uir", PHASEOPT, PHASEOPT_STEP, "derived: (end - start) / Number of Constants"},
    {"phase_optimize.uir", PHASEOPT, PHASEOPT_BESTCONST, "read-out: best constant found"},
    {"phase_optimize.uir", PHASEOPT, PHASEOPT_BESTSCORE, "read-out: score of the best constant"},
    {"phase_optimize.uir", PHASEOPT, PHASEOPT_SPLITPHASE,
     "read-out: phase at the split point of the window search"},
    {"phase_optimize.uir", PHASEOPT, PHASEOPT_PLOTHANDLE, "hand-over: handle of the last results plot"},
    {"phase_optimize.uir", PHASEOPT, PHASEOPT_PROGRESS, "read-out: search step or peak number"},
    {"phase_optimize.uir", PHASEOPT, PHASEOPT_CLOSED,
     "hidden state: 1 after Close, cleared by the phasing panels"},
    {"phasefix.uir", PHASEFIX, PHASEFIX_PROGRESS, "read-out: section in progress"},
    {"phasefix.uir", PHASEFIX, PHASEFIX_LOWFREQ, "band of the current spectrum, filled when the panel opens"},
    {"phasefix.uir", PHASEFIX, PHASEFIX_HIGHFREQ,
     "band of the current spectrum, filled when the panel opens"},
    {"phasefix.uir", PHASEFIX, PHASEFIX_FIRSTPOINT,
     "band of the current spectrum, filled when the panel opens"},
    {"phasefix.uir", PHASEFIX, PHASEFIX_ENDPOINT,
     "band of the current spectrum, filled when the panel opens"},
    {"phasefix.uir", PHASEFIX, PHASEFIX_NUMPOINTS,
     "band of the current spectrum, filled when the panel opens"},
    {"phase.uir", PHASEMAN, PHASEMAN_BANDWIDTH,
     "the current spectrum's bandwidth, filled when the panel is shown"},
    {"phase.uir", PHASEMAN, PHASEMAN_ACALC, "read-out: calculated A"},
    {"phase.uir", PHASEMAN, PHASEMAN_BCALC, "read-out: calculated B"},
    {"phase.uir", PHASEMAN, PHASEMAN_CCALC, "read-out: iterated C"},
    {"phase.uir", MPHASE, MPHASE_SINTEGER, "a digit of the A knob: another view of its value"},
    {"phase.uir", MPHASE, MPHASE_STENTHS, "a digit of the A knob: another view of its value"},
    {"phase.uir", MPHASE, MPHASE_SHUNDREDTHS, "a digit of the A knob: another view of its value"},
    {"phase.uir", MPHASE, MPHASE_STHOUSANDTHS, "a digit of the A knob: another view of its value"},
    {"phase.uir", MPHASE, MPHASE_FINTEGER, "a digit of the B knob: another view of its value"},
    {"phase.uir", MPHASE, MPHASE_FTENTHS, "a digit of the B knob: another view of its value"},
    {"phase.uir", MPHASE, MPHASE_FHUNDREDTHS, "a digit of the B knob: another view of its value"},
    {"phase.uir", MPHASE, MPHASE_FTHOUSANDTHS, "a digit of the B knob: another view of its value"},
    {"phase.uir", MPHASE, MPHASE_ZINTEGER, "a digit of the C knob: another view of its value"},
    {"phase.uir", MPHASE, MPHASE_ZTENTHS, "a digit of the C knob: another view of its value"},
    {"phase.uir", MPHASE, MPHASE_ZHUNDREDTHS, "a digit of the C knob: another view of its value"},
    {"phase.uir", MPHASE, MPHASE_ZTHOUSANDTHS, "a digit of the C knob: another view of its value"},
    {"phase.uir", MPHASE, MPHASE_A, "derived: A, mantissa times ten to the exponent"},
    {"phase.uir", MPHASE, MPHASE_BANDWIDTH,
     "the current spectrum's bandwidth, filled when the calculator is shown"},
    {"phase.uir", MPHASE, MPHASE_ACALC, "read-out: calculated A"},
    {"phase.uir", MPHASE, MPHASE_BCALC, "read-out: calculated B"},
    {"phase.uir", MPHASE, MPHASE_CCALC, "read-out: calculated C"},
    {"phase.uir", MPHASE, MPHASE_FLIPPED, "read on each recalculation and not used"},
    {"phase.uir", MPHASE, MPHASE_NEGZ, "read by nothing"},
    {"phase.uir", MPHASE, MPHASE_NEGF, "read by nothing"},
    {"phase.uir", MPHASE, MPHASE_NEGS, "read by nothing"},
    {"phaseseek.uir", PHASESEEK, PHASESEEK_CURRDELAY, "read-out: delay of the grid point in progress"},
    {"phaseseek.uir", PHASESEEK, PHASESEEK_CURRSWEEP, "read-out: sweep of the grid point in progress"},
    {"phaseseek.uir", PHASESEEK, PHASESEEK_CURRSCORE, "read-out: score of the grid point in progress"},
    {"phaseseek.uir", PHASESEEK, PHASESEEK_OPTDELAY, "read-out: best delay"},
    {"phaseseek.uir", PHASESEEK, PHASESEEK_OPTSWEEP, "read-out: best sweep"},
    {"phaseseek.uir", PHASESEEK, PHASESEEK_MAXSCORE, "read-out: best score"},
    {"phaseseek.uir", PHASESEEK, PHASESEEK_OPTCTERM, "read-out: best constant"},
    {"phaseseek.uir", PHASESEEK, PHASESEEK_OPTCTERM_2, "read-out: best constant in degrees"},
    {"phaseseek.uir", PHASESEEK, PHASESEEK_PROGRESS, "read-out: progress"},
    {"roroziri.uir", UPDATECAL, UPDATECAL_DONE, "hand-over: GO sets it, the waiting reader looks at it"},
    {"roroziri.uir", UPDATECAL, UPDATECAL_DISPLAY, "the reader sets it to Time Domain when the panel opens"},
    {"roroziri.uir", UPDATECAL, UPDATECAL_DATACOUNT,
     "the reader sets it to the file's point count when the panel opens"},
    {"batchphaseseek.uir", BATCHPHASESEEK, BATCHPHASESEEK_CURRSWEEP,
     "read-out: sweep of the grid point in progress"},
    {"batchphaseseek.uir", BATCHPHASESEEK, BATCHPHASESEEK_CURRDELAY,
     "read-out: delay of the grid point in progress"},
    {"batchphaseseek.uir", BATCHPHASESEEK, BATCHPHASESEEK_CURRSCORE,
     "read-out: score of the grid point in progress"},
    {"batchphaseseek.uir", BATCHPHASESEEK, BATCHPHASESEEK_OPTSWEEP, "read-out: best sweep"},
    {"batchphaseseek.uir", BATCHPHASESEEK, BATCHPHASESEEK_OPTDELAY, "read-out: best delay"},
    {"batchphaseseek.uir", BATCHPHASESEEK, BATCHPHASESEEK_OPTCTERM, "read-out: best constant"},
    {"batchphaseseek.uir", BATCHPHASESEEK, BATCHPHASESEEK_OPTCTERM_2, "read-out: best constant in degrees"},
    {"batchphaseseek.uir", BATCHPHASESEEK, BATCHPHASESEEK_MAXSCORE, "read-out: best score"},
    {"batchphaseseek.uir", BATCHPHASESEEK, BATCHPHASESEEK_PROGRESS, "read-out: progress"},
    {"batchphaseseek.uir", BATCHPHASESEEK, BATCHPHASESEEK_THREADS, "read-out: workers of the search"},
    {"batchphaseseek.uir", BATCHPHASESEEK, BATCHPHASESEEK_FILETIME, "read-out: time of one file"},
    {"batchphaseseek.uir", BATCHPHASESEEK, BATCHPHASESEEK_STOPREQUEST, "hidden state: a stop was asked for"},
    {"batchphaseseek.uir", BATCHPHASESEEK2, BATCHPHASESEEK2_CURRSWEEP,
     "read-out: sweep of the grid point in progress"},
    {"batchphaseseek.uir", BATCHPHASESEEK2, BATCHPHASESEEK2_CURRDELAY,
     "read-out: delay of the grid point in progress"},
    {"batchphaseseek.uir", BATCHPHASESEEK2, BATCHPHASESEEK2_CURRSCORE,
     "read-out: score of the grid point in progress"},
    {"batchphaseseek.uir", BATCHPHASESEEK2, BATCHPHASESEEK2_OPTSWEEP, "read-out: best sweep"},
    {"batchphaseseek.uir", BATCHPHASESEEK2, BATCHPHASESEEK2_OPTDELAY, "read-out: best delay"},
    {"batchphaseseek.uir", BATCHPHASESEEK2, BATCHPHASESEEK2_OPTCTERM, "read-out: best constant"},
    {"batchphaseseek.uir", BATCHPHASESEEK2, BATCHPHASESEEK2_OPTCTERM_2, "read-out: best constant in degrees"},
    {"batchphaseseek.uir", BATCHPHASESEEK2, BATCHPHASESEEK2_MAXSCORE, "read-out: best score"},
    {"batchphaseseek.uir", BATCHPHASESEEK2, BATCHPHASESEEK2_PROGRESS, "read-out: progress"},
    {"batchphaseseek.uir", BATCHPHASESEEK2, BATCHPHASESEEK2_THREADS, "read-out: workers of the search"},
    {"batchphaseseek.uir", BATCHPHASESEEK2, BATCHPHASESEEK2_FILETIME, "read-out: time of one file"},
    {"batchphaseseek.uir", BATCHPHASESEEK2, BATCHPHASESEEK2_STOPREQUEST,
     "hidden state: a stop was asked for"},
    {"batchphaseseek.uir", BATCHPHASESEEK3, BATCHPHASESEEK3_CURRSWEEP,
     "read-out: sweep of the grid point in progress"},
    {"batchphaseseek.uir", BATCHPHASESEEK3, BATCHPHASESEEK3_CURRDELAY,
     "read-out: delay of the grid point in progress"},
    {"batchphaseseek.uir", BATCHPHASESEEK3, BATCHPHASESEEK3_CURRSCORE,
     "read-out: score of the grid point in progress"},
    {"batchphaseseek.uir", BATCHPHASESEEK3, BATCHPHASESEEK3_OPTSWEEP, "read-out: best sweep"},
    {"batchphaseseek.uir", BATCHPHASESEEK3, BATCHPHASESEEK3_OPTDELAY, "read-out: best delay"},
    {"batchphaseseek.uir", BATCHPHASESEEK3, BATCHPHASESEEK3_OPTCTERM, "read-out: best constant"},
    {"batchphaseseek.uir", BATCHPHASESEEK3, BATCHPHASESEEK3_OPTCTERM_2, "read-out: best constant in degrees"},
    {"batchphaseseek.uir", BATCHPHASESEEK3, BATCHPHASESEEK3_MAXSCORE, "read-out: best score"},
    {"batchphaseseek.uir", BATCHPHASESEEK3, BATCHPHASESEEK3_PROGRESS, "read-out: progress"},
    {"batchphaseseek.uir", BATCHPHASESEEK3, BATCHPHASESEEK3_THREADS, "read-out: workers of the search"},
    {"batchphaseseek.uir", BATCHPHASESEEK3, BATCHPHASESEEK3_FILETIME, "read-out: time of one file"},
    {"batchphaseseek.uir", BATCHPHASESEEK3, BATCHPHASESEEK3_STOPREQUEST,
     "hidden state: a stop was asked for"},
};

// Decides which controls the coverage test asks about. Controls of other kinds are passed over
// there, and listing one in kNoSettings is an error.
bool carriesValue(ui::ControlKind kind) {
    using K = ui::ControlKind;
    return isNumberKind(kind) || isSwitchKind(kind) || kind == K::Ring || kind == K::String;
}

// Fixture for the tests that look at panel resources. They work on the registered resources alone
// or load panels from them, and need no settings files.
class SettingDefinitions : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        panels::registerPanelResources();
        // Stub callbacks are registered for every panel resource, so the panels can be loaded
        // without the program's real handlers. The first resource that fails is named and ends the
        // set-up.
        for (const auto& name : panels::panelResourceNames())
            ASSERT_TRUE(ui::testing::registerStubCallbacks(name)) << name;
    }
};

// A panel resource and the definitions say the same: a drift on either side fails here.
TEST_F(SettingDefinitions, EachDefinedControlStartsAsDefinedInItsResource) {
    int checked = 0;
    for (const SettingDefinition& d : settingDefinitions()) {
        // A definition without a resource has no control and is known by its file key alone, so
        // there is nothing to compare.
        if (d.control.resource.empty())
            continue;
        SCOPED_TRACE(std::string(d.name));
        const ui::Control* c = resourceControl(d.control.resource, d.control.panel, d.control.control);
        // Fatal, because every check after it dereferences the pointer.
        ASSERT_NE(c, nullptr) << "no such control in " << d.control.resource;
        EXPECT_FALSE(c->indicator) << "a setting shown by a read-out";
        ++checked;
        switch (d.type) {
        case SettingType::Int:
        case SettingType::Double:
            ASSERT_TRUE(isNumberKind(c->kind));
            // The data type has to agree as well as the number: a start value of 5 would compare
            // equal as int and as double, although the control would hold different types.
            EXPECT_EQ(c->dataType, d.type == SettingType::Int ? ui::DataType::Int : ui::DataType::Double);
            EXPECT_EQ(numberOf(c->value), d.defaultValue);
            if (d.hasRange()) {
                EXPECT_EQ(c->minValue, d.minValue);
                EXPECT_EQ(c->maxValue, d.maxValue);
            } else {
                // For a control, a minimum not below its maximum means that no range is set. A
                // definition without a range therefore requires such bounds in the resource.
                EXPECT_GE(c->minValue, c->maxValue) << "the resource has a range the definition lacks";
            }
            break;
        case SettingType::Switch:
            ASSERT_TRUE(isSwitchKind(c->kind));
            EXPECT_EQ(numberOf(c->value), d.defaultValue);
            break;
        case SettingType::Choice: {
            ASSERT_EQ(c->kind, ui::ControlKind::Ring);
            // Equal lengths are asserted first, since the loop below indexes both lists with the
            // same i. The order counts too, because a ring is selected by position.
            ASSERT_EQ(c->items.size(), d.choices.size());
            for (std::size_t i = 0; i < d.choices.size(); ++i)
                EXPECT_EQ(numberOf(c->items[i].value), d.choices[i]) << "item " << i;
            // The selected index is checked against both ends before it is used as a subscript; a
            // negative one would turn into a huge number in the cast.
            ASSERT_GE(c->index, 0);
            ASSERT_LT(static_cast<std::size_t>(c->index), c->items.size());
            // The default of a choice is the value of an item, not its position: with the choices
            // 1, 2, 4 and a default of 4, the ring must start at index 2.
            EXPECT_EQ(numberOf(c->items[static_cast<std::size_t>(c->index)].value), d.defaultValue);
            break;
        }
        case SettingType::Text:
            // The kind is asserted before std::get, which throws if the variant holds no string.
            ASSERT_EQ(c->kind, ui::ControlKind::String);
            EXPECT_EQ(std::get<std::string>(c->value), d.defaultText);
            break;
        }
    }
    // Keeps the test from passing without having compared anything, for instance if the
    // definitions lost their control links.
    EXPECT_GT(checked, 0);
}

TEST_F(SettingDefinitions, NoControlOrKeyHasTwoDefinitions) {
    // emplace reports through its second member whether the element was new, so a repeated control
    // or key fails at the second definition that uses it.
    std::set<std::tuple<std::string, int, int>> controls;
    std::set<std::string> keys;
    for (const SettingDefinition& d : settingDefinitions()) {
        EXPECT_FALSE(d.name.empty());
        EXPECT_FALSE(d.meaning.empty()) << d.name;
        EXPECT_FALSE(d.storage.empty()) << d.name;
        // A setting has to be reachable somewhere, on a control, in a file, or both.
        EXPECT_TRUE(!d.control.resource.empty() || !d.fileKey.empty()) << d.name << " is shown nowhere";
        if (!d.control.resource.empty()) {
            EXPECT_TRUE(
                controls.emplace(std::string(d.control.resource), d.control.panel, d.control.control).second)
                << d.name;
        }
        if (!d.fileKey.empty()) {
            EXPECT_TRUE(keys.emplace(d.fileKey).second) << d.fileKey;
        }
        if (d.type == SettingType::Choice) {
            // A default that is missing from the choices could not be selected in the ring.
            EXPECT_NE(std::find(d.choices.begin(), d.choices.end(), d.defaultValue), d.choices.end())
                << d.name << ": the start value is no item of the ring";
        }
        // Texts are left out because their start value is in defaultText and the numeric fields do
        // not describe it. Both bounds are inclusive.
        if (d.hasRange() && d.type != SettingType::Text) {
            EXPECT_TRUE(d.defaultValue >= d.minValue && d.defaultValue <= d.maxValue) << d.name;
        }
    }
}

// Every value-carrying control of the configuring panels is a defined setting or a listed
// read-out; a listed read-out names a control that exists and has no definition.
TEST_F(SettingDefinitions, EveryControlOfTheConfiguringPanelsIsDefinedOrListed) {
    // One side of the resource comparison is a string_view, so the names are compared by content
    // and not by address.
    auto listed = [](std::string_view resource, int panel, int control) {
        for (const NoSetting& n : kNoSettings)
            if (n.resource == resource && n.panel == panel && n.control == control)
                return true;
        return false;
    };
    for (const ConfiguringPanel& p : kConfiguringPanels) {
        // The definition is needed for its list of controls; a wrong resource or panel in the
        // table ends the test here instead of passing as a panel without controls.
        const ui::ResourceDef* def = ui::findResource(p.resource);
        ASSERT_NE(def, nullptr) << p.resource;
        ASSERT_NE(def->panel(p.panel), nullptr) << p.resource << " " << p.panel;
        for (const ui::ControlDef& cd : def->panel(p.panel)->controls) {
            const ui::Control& c = cd.proto;
            if (!carriesValue(c.kind))
                continue;
            const bool defined = findSettingOfControl(p.resource, p.panel, c.id) != nullptr;
            // Either one satisfies this check. That a control is not both defined and listed is
            // seen to by the second loop, which goes through the list itself.
            EXPECT_TRUE(defined || listed(p.resource, p.panel, c.id))
                << p.resource << " " << def->panel(p.panel)->proto.constant << "_" << c.constant
                << " has no definition";
        }
    }
    // The opposite direction: entries that have gone stale, because the control was removed,
    // changed its kind or gained a definition, fail here.
    for (const NoSetting& n : kNoSettings) {
        SCOPED_TRACE(n.reason);
        const ui::Control* c = resourceControl(n.resource, n.panel, n.control);
        ASSERT_NE(c, nullptr) << n.resource << " control " << n.control;
        EXPECT_TRUE(carriesValue(c->kind)) << c->constant;
        EXPECT_EQ(findSettingOfControl(n.resource, n.panel, n.control), nullptr) << c->constant;
        // A control that nothing uses is not offered to the user: hidden or dimmed.
        const std::string_view reason = n.reason;
        if (reason.find("read by nothing") != std::string_view::npos ||
            reason.find("not used") != std::string_view::npos) {
            // Being invisible or being dimmed is enough; only a control that is both visible and
            // active counts as offered.
            EXPECT_TRUE(!c->visible || c->dimmed) << c->constant << " is offered but does nothing";
        }
    }
}

// A panel loaded through loadSettingPanel starts as its definitions say, whatever a control
// held before: the definitions are applied over whatever the resource gives.
TEST_F(SettingDefinitions, ApplyingTheDefinitionsRestoresEveryStartValueAndRange) {
    for (const ConfiguringPanel& p : kConfiguringPanels) {
        // The definitions are already applied by this call. The test then disturbs the panel and
        // applies them once more, so that the result cannot come from the resource's own start
        // values.
        const int panel = loadSettingPanel(0, p.resource, p.panel);
        ASSERT_GT(panel, 0) << p.resource << " " << p.panel;
        // Put every defined control somewhere else first.
        for (const SettingDefinition& d : settingDefinitions()) {
            // The definitions form one list for all panels, so both loops pick out those of the
            // panel at hand.
            if (d.control.resource != p.resource || d.control.panel != p.panel)
                continue;
            const int control = d.control.control;
            if (d.type == SettingType::Choice) {
                int count = 0;
                ui::getNumListItems(panel, control, count);
                int index = 0;
                ui::getCtrlIndex(panel, control, index);
                // Steps to the next item and wraps round: in a ring of three, index 2 becomes 0. A
                // ring with a single item stays where it is.
                ui::setCtrlIndex(panel, control, (index + 1) % count);
            } else if (d.type == SettingType::Switch) {
                // A switch has only two states, so the opposite of the default is the one way to
                // disturb it.
                ui::setCtrlVal(panel, control, d.defaultValue == 0.0 ? 1 : 0);
            } else if (d.type == SettingType::Text) {
                ui::setCtrlVal(panel, control, "changed");
            } else {
                // The range is overwritten along with the value, so restoring it is tested too. It
                // goes first, because the disturbed value may lie outside the old range: a default
                // of 2 in 1 to 5 becomes 9.
                ui::setCtrlRange(panel, control, 0.0, 0.0);
                // The value is set in the type of the definition, as an int or as a double; the
                // extra half makes the double differ in its fraction too.
                if (d.type == SettingType::Int)
                    ui::setCtrlVal(panel, control, static_cast<int>(d.defaultValue) + 7);
                else
                    ui::setCtrlVal(panel, control, d.defaultValue + 7.5);
            }
        }
        // Takes the loaded panel's handle besides the resource name and panel number, which select
        // the definitions to apply.
        applySettingDefinitions(panel, p.resource, p.panel);
        for (const SettingDefinition& d : settingDefinitions()) {
            if (d.control.resource != p.resource || d.control.panel != p.panel)
                continue;
            SCOPED_TRACE(std::string(d.name));
            const int control = d.control.control;
            ui::Value value;
            // A ring is checked through its selected item: first the index, then the value stored
            // there, since the definition names a value and not a position.
            if (d.type == SettingType::Choice) {
                int index = -1;
                ASSERT_EQ(ui::getCtrlIndex(panel, control, index), ui::UIE_OK);
                ASSERT_EQ(ui::getValueFromIndex(panel, control, index, value), ui::UIE_OK);
                EXPECT_EQ(numberOf(value), d.defaultValue);
                // Choices and texts leave the turn early, because the numeric value and range
                // checks below do not fit them.
                continue;
            }
            ASSERT_EQ(ui::getCtrlValue(panel, control, value), ui::UIE_OK);
            if (d.type == SettingType::Text) {
                EXPECT_EQ(std::get<std::string>(value), d.defaultText);
                continue;
            }
            EXPECT_EQ(numberOf(value), d.defaultValue);
            // Switches are excluded as in the resource check: even if their definition gives
            // bounds, the control has no range to compare.
            if (d.hasRange() && d.type != SettingType::Switch) {
                double low = 0.0;
                double high = 0.0;
                ui::getCtrlRange(panel, control, low, high);
                EXPECT_EQ(low, d.minValue);
                EXPECT_EQ(high, d.maxValue);
            }
        }
        // Each panel is given back before the next one is loaded, so no disturbed panel stays
        // behind.
        ui::discardPanel(panel);
    }
}

// Program state starts where the definitions do: whatever the settings held, resetProgramState()
// (what start-up and every test fixture call) gives each setting kept in program state its
// definition's start value, in the state's own precision. With the resource check above, a start
// value changed in the definition, in its named constant or in the state's reset alone fails.
TEST(SettingState, ResetProgramStateGivesEverySettingItsStartValue) {
    // The start value of a definition in the type of the global that keeps it.
    auto startValue = [](const SettingDefinition& d, auto* global) {
        using T = std::remove_pointer_t<decltype(global)>;
        // The pointer is passed only for its type and never read. Integers are rounded, so a
        // default stored as 2.9999999 gives 3 and not 2. Other numbers are cast to the type of the
        // global, because a float holding 0.1 does not equal the double 0.1.
        if constexpr (std::is_same_v<T, std::string>)
            return std::string(d.defaultText);
        else if constexpr (std::is_same_v<T, int>)
            return static_cast<int>(std::lround(d.defaultValue));
        else
            return static_cast<T>(d.defaultValue);
    };
    for (const SettingDefinition& d : settingDefinitions()) {
        // First pass: every linked global is moved off its start value, so that a global which the
        // reset forgets is still wrong in the second pass.
        std::visit(
            [&](auto global) {
                // The variant holds either a pointer to the global or monostate, which marks a
                // setting that program state does not keep. The test is made at compile time
                // because monostate cannot be dereferenced.
                if constexpr (!std::is_same_v<decltype(global), std::monostate>) {
                    // Strings need a branch of their own, since adding 7 to one does not compile.
                    if constexpr (std::is_same_v<decltype(global), std::string*>)
                        *global = startValue(d, global) + " changed";
                    else
                        *global = startValue(d, global) + 7;
                }
            },
            d.state);
    }
    // No definition is linked to the second set, so the loop above does not touch it and it is
    // moved by hand. One changed field is enough for the comparison after the reset to notice an
    // omission.
    gElementLimits2.carbonMax += 7;
    resetProgramState();
    // Counts the settings that were really compared, as those without a link pass through the
    // visitor unnoticed.
    int linked = 0;
    for (const SettingDefinition& d : settingDefinitions()) {
        std::visit(
            [&](auto global) {
                if constexpr (!std::is_same_v<decltype(global), std::monostate>) {
                    // The expected value is computed anew from the definition, in the type of the
                    // global, so the comparison is exact and needs no tolerance.
                    EXPECT_EQ(*global, startValue(d, global)) << d.name;
                    ++linked;
                }
            },
            d.state);
    }
    // The keys of the element limits name set 1; set 2 starts as set 1 does.
    EXPECT_EQ(gElementLimits2, gElementLimits1);
    // A lower bound and not an exact number: new settings need no edit here, while links lost in
    // bulk do not go unnoticed.
    EXPECT_GT(linked, 60);
}

// A definition whose value program state keeps (its storage names a global of program/) is
// linked to that global, so that the check above reaches every one.
TEST(SettingState, EveryStoredSettingIsLinkedToItsGlobal) {
    for (const SettingDefinition& d : settingDefinitions()) {
        const std::string_view storage = d.storage;
        // Tells a global by the spelling of its storage text: a small g followed by a capital, so
        // gSomething counts and graph does not. The length is tested first so that the second
        // character exists. Fields of an element limit set are recognised by their prefix.
        const bool global = (storage.size() > 1 && storage[0] == 'g' && std::isupper(storage[1]) != 0) ||
                            storage.starts_with("ElementLimitSet::");
        // Works in both directions: a storage text that names a global without a link fails, and
        // so does a link whose storage text does not name one.
        EXPECT_EQ(global, !std::holds_alternative<std::monostate>(d.state)) << d.name << ": " << storage;
    }
}

TEST(SettingValues, OutOfRangeValuesBecomeWhatTheDefinitionSays) {
    // All the definitions share a default of 2 and a range of 1 to 5 and differ only in their
    // rule, so each difference in the results below comes from the rule.
    auto ranged = [](const char* name, OutOfRange outOfRange) {
        SettingDefinition d;
        d.name = name;
        d.defaultValue = 2;
        d.minValue = 1;
        d.maxValue = 5;
        d.outOfRange = outOfRange;
        return d;
    };
    const SettingDefinition clamp = ranged("clamp", OutOfRange::Clamp);
    const SettingDefinition refuse = ranged("refuse", OutOfRange::Refuse);
    const SettingDefinition asDefault = ranged("default", OutOfRange::ReadAsDefault);
    const SettingDefinition keep = ranged("keep", OutOfRange::Keep);
    SettingDefinition unbounded = ranged("unbounded", OutOfRange::Refuse);
    unbounded.minValue = unbounded.maxValue = 0; // no range: nothing to refuse
    struct Case {
        const SettingDefinition* definition;
        double value;
        // An empty optional stands for a refused value, which is different from a value of 0.
        std::optional<double> expected;
    };
    // Both bounds belong to the range, so 1 and 5 pass unchanged. Outside it the rules part:
    // clamping turns 9 into 5 and 0 into 1, refusing gives nothing for 0.5 and 6, reading as
    // default turns -3 and 11 into 2, and keeping lets 99 through.
    const Case cases[] = {
        {&clamp, 3, 3},     {&clamp, 1, 1},           {&clamp, 5, 5},      {&clamp, 0, 1},
        {&clamp, 9, 5},     {&refuse, 3, 3},          {&refuse, 0.5, {}},  {&refuse, 6, {}},
        {&asDefault, 4, 4}, {&asDefault, -3, 2},      {&asDefault, 11, 2}, {&keep, -3, -3},
        {&keep, 99, 99},    {&unbounded, -1e9, -1e9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.definition->name) + " " + std::to_string(c.value));
        EXPECT_EQ(admitSettingValue(*c.definition, c.value), c.expected);
    }
    // An int argument comes back as an optional int, under the same rules: 7 is above the maximum
    // of 5, so it is refused by one definition and cut to 5 by the other.
    EXPECT_EQ(admitSettingValue(refuse, 7), std::optional<int>{});
    EXPECT_EQ(admitSettingValue(clamp, 7), std::optional<int>{5});
}

TEST(SettingValues, ReadersKeysUseTheirDefinitions) {
    // Unknown keys are taken as read; a refused value leaves the current one.
    EXPECT_EQ(admitKeyValue("preference set: NOSUCHKEY", 123, 4), 123);
    // 16 is one above the highest value accepted, so the current 4 stays; 15 in the next line is
    // still taken.
    EXPECT_EQ(admitKeyValue("preference set: DECIMALSMZ", 16, 4), 4);
    EXPECT_EQ(admitKeyValue("preference set: DECIMALSMZ", 15, 4), 15);
    // This key does not refuse: below and above its range it falls back to the default thickness,
    // and the current value plays no part. The maximum itself is accepted.
    EXPECT_EQ(admitKeyValue("preference set: LINETHICK", 0, 4), kDefaultTraceThickness);
    EXPECT_EQ(admitKeyValue("preference set: LINETHICK", kMaxTraceThickness + 1, 4), kDefaultTraceThickness);
    EXPECT_EQ(admitKeyValue("preference set: LINETHICK", kMaxTraceThickness, 4), kMaxTraceThickness);
}

// Every key a saved preference set holds has a definition (PEAKMZ and PEAKABUN are written
// for older readers and read by nothing), and the start values agree with the definitions.
TEST_F(SettingsTest, EveryKeyOfAPreferenceSetIsDefined) {
    const std::string path = programDir_ + "/set.txt";
    // Nothing is changed before saving, so the file holds the start values of the program state
    // and can be compared with the defaults below.
    ASSERT_EQ(SavePreferenceTXT(path), 1);
    std::vector<std::string> lines;
    ASSERT_TRUE(settings::readLines(path, lines));
    int keys = 0;
    for (const std::string& line : lines) {
        std::string key;
        std::string value;
        // The split is tested first, because the key is only meaningful if it succeeded. Lines
        // that do not split into key and value are not counted.
        if (!settings::splitLine(line, key, value) || key == "PEAKMZ" || key == "PEAKABUN")
            continue;
        ++keys;
        std::string definitionKey = "preference set: " + key;
        // Keys numbered 1 and 2 share one definition, whose key has an n in place of the digit.
        // The exact key is looked up first, so a key that ends in a digit but has a definition of
        // its own keeps it.
        if (findSettingOfKey(definitionKey) == nullptr && (key.back() == '1' || key.back() == '2'))
            definitionKey.back() = 'n';
        const SettingDefinition* d = findSettingOfKey(definitionKey);
        ASSERT_NE(d, nullptr) << key;
        // The value is read as a number from the start of the text, so what is compared is the
        // number as it was written to the file, with the precision it has there.
        EXPECT_EQ(settings::leadingDouble(value), d->defaultValue) << key << " does not start at its default";
    }
    // Comes to 19 - 2 + 34 + 4 = 55; the 2 taken off are the skipped PEAKMZ and PEAKABUN. A key
    // added to the saved set or dropped from it has to be reflected here, even if its definition
    // is in order.
    EXPECT_EQ(keys, 19 - 2 + 2 * 17 + 4);
}

} // namespace
