// roroziri.ini, read by the start-up from the program folder.
#include "fuzz/fuzz_support.h"

#include "platform/os/folders.h"
#include "program/program_settings.h"
#include "program/settings_state.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Puts the input where the redirected program folder has its settings file, then loads it over
// reset settings.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::answerPopupsQuietly();
    // Runs on the first input only; the folder override then holds for the whole process.
    static const bool once = [] {
        os::overrideProgramFolder(fuzz::scratchFolder());
        return true;
    }();
    (void)once;
    if (!fuzz::writeFile(fuzz::scratchFolder() + "/roroziri.ini", data, size))
        return 0;
    resetProgramSettings();
    ReadINI();
    return 0;
}
