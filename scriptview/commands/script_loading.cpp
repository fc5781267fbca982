/*
 * Wraps the script reader so that both entry points take their settings from the program's globals
 * and leave their results there. Each call runs prepare(), the read, then store(), which hands
 * back the status.
 */
#include "scriptview/commands/script_loading.h"

#include <utility>

#include "program/scriptview_state.h"
#include "program/spectrum_state.h"

namespace {

// Overwrites what the caller put in these two fields.
void prepare(ScriptReadContext& context) {
    context.reader = currentReaderSettings();
    context.flags = currentScriptReaderFlags();
}

// Puts what a read returned into the viewer's state; returns its status.
int store(ScriptReadResult& result, double& version) {
    // The version and flags are stored whatever the status, so a failed read changes them too.
    version = result.version;
    gDigitizerHp = result.flags.digitizerHp;
    gDigitizerTek = result.flags.digitizerTek;
    gDigitizerNi = result.flags.digitizerNi;
    gBits160 = result.flags.bits160;
    gBits96 = result.flags.bits96;
    gBits32 = result.flags.bits32;
    gTrapIndexSet = result.flags.trapIndexSet;
    // A read without a count or script leaves the earlier one in place.
    if (result.acquiredPoints)
        gAcquiredPoints = *result.acquiredPoints;
    if (result.script)
        gScript = std::move(result.script);
    return result.status;
}

} // namespace

int LoadOrvexScript(const std::string& path, double& version, int probe, ScriptReadContext& context) {
    prepare(context);
    ScriptReadResult result = readScript(path, version, probe, context);
    return store(result, version);
}

int Open_Experiment(const std::string& path, double& version, int probe, ScriptReadContext& context) {
    prepare(context);
    ScriptReadResult result = readExperiment(path, version, probe, context);
    return store(result, version);
}
