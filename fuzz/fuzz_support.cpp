#include "fuzz/fuzz_support.h"

#include "platform/ui/popups.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace fuzz {

namespace {

class QuietPopups : public ui::PopupBackend {
public:
    ui::PopupAnswer answer(const ui::PopupRequest&) override { return {}; }
};

// Made once and kept to the very end, past the destructors of statics, for
// the handler that removes the folder when libFuzzer ends the run with exit().
std::string* gScratchFolder = nullptr;

void removeScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(*gScratchFolder, ec);
}

} // namespace

const std::string& scratchFolder() {
    if (!gScratchFolder) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        gScratchFolder = new std::string(pattern);
        std::atexit(removeScratchFolder);
    }
    return *gScratchFolder;
}

bool writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = (size == 0 || std::fwrite(data, 1, size, file) == size);
    return std::fclose(file) == 0 && ok;
}

void answerPopupsQuietly() {
    static QuietPopups quiet;
    if (ui::popupBackend() != &quiet)
        ui::setPopupBackend(&quiet);
}

} // namespace fuzz
