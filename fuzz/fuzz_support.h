// Shared pieces of the libFuzzer targets: a private scratch folder for the
// files a reader opens, and popups that answer nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// A folder of this process, made on first use and removed at exit.
const std::string& scratchFolder();

// Writes size bytes to path, replacing it. False when it could not be written.
bool writeFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// Installs, once, a popup backend that answers every popup with its default
// (no, cancel, nothing chosen), so that readers that ask or warn run through.
void answerPopupsQuietly();

} // namespace fuzz
