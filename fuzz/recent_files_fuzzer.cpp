// orvex.ini, the list of recently opened files: read at start-up, then
// rewritten when a file is opened.
#include "fuzz/fuzz_support.h"

#include "platform/os/folders.h"
#include "platform/os/testing.h"
#include "program/recent_files.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::answerPopupsQuietly();
    static const bool once = [] {
        // A build tree's folder, so the list stays in the scratch folder.
        os::testing::markBuildTree(fuzz::scratchFolder());
        os::overrideProgramFolder(fuzz::scratchFolder());
        return true;
    }();
    (void)once;
    resetRecentFiles();
    if (!fuzz::writeFile(recentFilesPath(), data, size))
        return 0;
    loadFileList();
    updateFileList(fuzz::scratchFolder() + "/opened.dat");
    return 0;
}
