// Helpers shared by the plot assistant's tests.
#pragma once

#include "platform/os/testing.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plotassist::test {

// Makes sure a QApplication exists (offscreen unless a platform is set).
void ensureQtApp();

// A fresh private folder under the temporary folder, removed on destruction.
class TempFolder : public os::testing::ScratchFolder {
public:
    TempFolder() : ScratchFolder("qv-plot-test") {}
    std::string file(const std::string& name) const { return *this / name; }
};

std::vector<std::uint8_t> readBytes(const std::string& path);

} // namespace plotassist::test
