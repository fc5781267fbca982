// Checks of a print into a PDF file, for the tests of the view and of the commands that print
// with the print dialog.
#pragma once

#include "platform/os/testing.h"
#include "platform/ui/popups.h"
#include "platform/ui/scripted_responder.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace qtuitest {

// True when the file at path is a whole PDF document: its beginning and, in its last bytes,
// its end-of-file mark.
inline ::testing::AssertionResult wholePdf(const std::string& path) {
    const std::string pdf = os::testing::readAll(path);
    if (pdf.compare(0, 5, "%PDF-") != 0)
        return ::testing::AssertionFailure() << path << " does not begin as a PDF file";
    if (pdf.find("%%EOF", pdf.size() > 64 ? pdf.size() - 64 : 0) == std::string::npos)
        return ::testing::AssertionFailure() << path << " has no end";
    return ::testing::AssertionSuccess();
}

// Runs print, a command that prints with the print dialog on a view that takes the machine to
// have no printer (qtui::setPrintersPresentForTesting(false)), once into a new PDF file in
// folder and once into each target there that is no regular file (a FIFO, a link to a FIFO, a
// folder, a socket), each named in the file popup. The PDF file is written whole; each of the
// others is refused at once and told as "File Error" / "Could not write the file <path>: Not a
// regular file", and the folder is left as it was.
inline void expectPrintsIntoFiles(ui::ScriptedResponder& popups, const std::string& folder,
                                  const std::function<void()>& print) {
    const std::string pdf = folder + "/print.pdf";
    popups.expectFileSelect("Print to File", ui::VAL_NEW_FILE_SELECTED, pdf);
    print();
    EXPECT_TRUE(wholePdf(pdf));
    for (const os::testing::WriteTarget& target : os::testing::kRefusedWriteTargets) {
        SCOPED_TRACE(target.name);
        const std::string path = folder + "/target.pdf";
        ASSERT_TRUE(os::testing::makeWriteTarget(target.kind, path));
        const std::set<std::string> before = os::testing::entryNames(folder);
        popups.expectFileSelect("Print to File", ui::VAL_EXISTING_FILE_SELECTED, path)
            .expectMessage("File Error", "Could not write the file " + path + ": Not a regular file");
        print();
        EXPECT_TRUE(os::testing::writeTargetKept(target.kind, path));
        EXPECT_EQ(os::testing::entryNames(folder), before);
        os::testing::removeWriteTarget(path);
    }
}

} // namespace qtuitest
