/*
 * Holds the readers' settings and picks the temporary folder afresh at each call.
 */
#include "spectrum/reader_settings.h"

#include "platform/os/folders.h"

int gZipEnabled = 0;
std::string gZipToolPath;
std::string gTempFolder;

std::string temporaryFolder() {
    return gTempFolder.empty() ? os::tempFolder() : gTempFolder;
}
