// Helpers shared by the plot assistant's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plotassist::test {

// Makes sure a QApplication exists (offscreen unless a platform is set).
void ensureQtApp();

// A fresh private folder under the temporary folder, removed on destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<std::uint8_t> readBytes(const std::string& path);

} // namespace plotassist::test
