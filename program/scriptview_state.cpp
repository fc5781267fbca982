/*
 * Keeps what was read from the last script in globals, bundles the reader flags among them into
 * one value, and restores the defaults.
 */
#include "program/scriptview_state.h"

int gAcquiredPoints = kDefaultAcquiredPoints;
std::unique_ptr<ScriptRecord> gScript;
int gDigitizerHp = kDefaultDigitizerFlag;
int gDigitizerTek = kDefaultDigitizerFlag;
int gDigitizerNi = kDefaultDigitizerFlag;
int gBits160 = kDefaultBitsFlag;
int gBits96 = kDefaultBitsFlag;
int gBits32 = kDefaultBitsFlag;
int gTrapIndexSet = kDefaultTrapIndexSet;
double gScriptVersion = kDefaultScriptVersion;
int gDisplayUnits = kDefaultDisplayUnits;

// Returns a snapshot: later changes to the globals do not reach it, and changes made to it must be
// stored back.
ScriptReaderFlags currentScriptReaderFlags() {
    ScriptReaderFlags flags;
    flags.digitizerHp = gDigitizerHp;
    flags.digitizerTek = gDigitizerTek;
    flags.digitizerNi = gDigitizerNi;
    flags.bits160 = gBits160;
    flags.bits96 = gBits96;
    flags.bits32 = gBits32;
    flags.trapIndexSet = gTrapIndexSet;
    return flags;
}

void applyScriptviewDefaults() {
    gAcquiredPoints = kDefaultAcquiredPoints;
    // Destroys the owned record, so a raw pointer taken from gScript earlier dangles.
    gScript.reset();
    gDigitizerHp = gDigitizerTek = gDigitizerNi = kDefaultDigitizerFlag;
    gBits160 = gBits96 = gBits32 = kDefaultBitsFlag;
    gTrapIndexSet = kDefaultTrapIndexSet;
    gScriptVersion = kDefaultScriptVersion;
    gDisplayUnits = kDefaultDisplayUnits;
}
