// The preference files: the pointer file preference.ini of the preference
// folder and a preference set it names.
#include "fuzz/fuzz_support.h"

#include "program/preference_files.h"
#include "program/preference_state.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::answerPopupsQuietly();
    const std::string folder = fuzz::scratchFolder() + "/";
    if (!fuzz::writeFile(folder + "preference.ini", data, size) ||
        !fuzz::writeFile(folder + "set.txt", data, size))
        return 0;
    resetPreferenceSettings();
    OpenPreferenceINI(folder);
    LoadPreferenceFileTXT(folder + "set.txt");
    return 0;
}
