/*
 * Turns the sequence panel's controls into options for the fragment assignment and into the
 * fragment tables of the loaded sequence. OK reads the type and the terminal switches and hands
 * them to createFragmentList, which fills the shared gFragmentTables and, for a digest, its
 * peptide list. The assignment options are read from the panel on each call, so they follow its
 * current settings.
 */
#include "deconv/commands/sequence_panel.h"

#include <initializer_list>
#include <string>

#include "platform/os/trace.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "program/deconv_state.h"

#include "panels/deconv.h"

namespace {

// The group of terminal switches a control belongs to.
void exclusiveSwitch(int panel, int control, std::initializer_list<int> group) {
    // The clicked switch is set to 1 even if the click has just turned it off, so one switch of
    // the group is always on afterwards.
    for (int c : group)
        ui::setCtrlVal(panel, c, c == control ? 1 : 0);
}

} // namespace

AssignmentOptions currentAssignmentOptions() {
    AssignmentOptions options;
    if (gSequencePanel <= 0)
        return options;
    options.tolerance = ui::ctrlDouble(gSequencePanel, VIEWTHRASHSEQ_TOLERANCE);
    options.fragmentationType = ui::ctrlInt(gSequencePanel, VIEWTHRASHSEQ_TYPE);
    options.unitFactor = ui::ctrlDouble(gSequencePanel, VIEWTHRASHSEQ_UNIT);
    int index = 0;
    // The ring's value gives the factor, but its position tells whether the tolerance is relative,
    // so the order of the ring's items matters.
    ui::getCtrlIndex(gSequencePanel, VIEWTHRASHSEQ_UNIT, index);
    options.relative = index == 1;
    return options;
}

void createFragmentList(int type, bool acetylNterm, bool freeNterm, bool acidCterm) {
    // A copy, because gFragmentTables goes into the same call: the input stays intact whatever
    // happens to the tables.
    const std::string sequence = gFragmentTables.sequence;
    if (!seqOK(sequence, nTermAddition(acetylNterm, freeNterm), cTermAddition(acidCterm), gFragmentTables)) {
        ui::messagePopup(
            "Error creating fragment table from Sequence",
            "Please check sequence and reload.\nMake sure there are no extra characters not even "
            "carriage return.");
        gSequenceLoaded = 0;
        return;
    }
    os::trace("Protein Mass = %f\n", gFragmentTables.parentMass);
    // The type is tested first, so choose_seq runs only for 3 to 8 and other types never reach the
    // message below.
    if (type >= 3 && type <= 8 && !choose_seq(gFragmentTables.sequence, type, gFragmentTables)) {
        // Every pair of pieces of this digest is a run: too many to list.
        ui::messagePopup("Error creating fragment table from Sequence",
                         "The digest of this sequence has too many peptides to list.\nPlease choose "
                         "another fragmentation type.");
    }
    if (gSequenceLoaded != 0)
        ui::messagePopup("Fragment List Created",
                         "Sequence " + gFragmentTables.sequence + " Successfully Loaded.");
}

int ChooseSeqCallback(int panel, int control, int event, void*, int, int) {
    if (event != ui::EVENT_COMMIT)
        return 0;
    if (control == VIEWTHRASHSEQ_CANCEL) {
        ui::hidePanel(panel);
        return 0;
    }
    if (control != VIEWTHRASHSEQ_OKAY)
        return 0;
    int type = ui::ctrlInt(panel, VIEWTHRASHSEQ_TYPE);
    // Type 9 gets the same tables as type 1.
    if (type == 9)
        type = 1;
    // The amide and default switches are not read: they are the case where the others of their
    // group are off. With all three values false, the additions are those of the default
    // N-terminus and the amide C-terminus.
    const bool acetyl = ui::ctrlInt(panel, VIEWTHRASHSEQ_NACETYL) != 0;
    const bool free = ui::ctrlInt(panel, VIEWTHRASHSEQ_NFREE) != 0;
    const bool acid = ui::ctrlInt(panel, VIEWTHRASHSEQ_CACID) != 0;
    ui::hidePanel(panel);
    createFragmentList(type, acetyl, free, acid);
    return 0;
}

int Cterm_callback(int panel, int control, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT)
        exclusiveSwitch(panel, control, {VIEWTHRASHSEQ_CAMIDE, VIEWTHRASHSEQ_CACID});
    return 0;
}

int Nterm_callback(int panel, int control, int event, void*, int, int) {
    if (event == ui::EVENT_COMMIT)
        exclusiveSwitch(panel, control, {VIEWTHRASHSEQ_NDEFAULT, VIEWTHRASHSEQ_NACETYL, VIEWTHRASHSEQ_NFREE});
    return 0;
}
