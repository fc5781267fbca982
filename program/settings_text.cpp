#include "program/settings_text.h"

#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"
#include "platform/os/regular_file.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace settings {

bool readLines(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    // Only a regular file, of at most 1 MiB with lines of at most 64 KiB: a device, a FIFO,
    // a folder or an endless line is refused before it is held in memory.
    std::string text;
    if (os::readCappedTextFile(path, text) != os::TextFileStatus::Read)
        return false;
    splitLines(text, lines);
    return true;
}

void splitLines(const std::string& text, std::vector<std::string>& lines) {
    lines.clear();
    // Lines end in CR LF, LF or CR alone, whichever the editor that last saved the file wrote.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
}

bool splitAtEquals(const std::string& line, std::string& key, std::string& value) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    key = line.substr(0, eq);
    value = line.substr(eq + 1);
    return true;
}

bool splitLine(const std::string& line, std::string& key, std::string& value) {
    if (line.empty() || line[0] == '[')
        return false;
    return splitAtEquals(line, key, value);
}

int leadingInt(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

double leadingDouble(const std::string& text) {
    // "inf", "nan" and numbers beyond double are no usable value: read as text that
    // does not begin with a number.
    const double value = os::strtodC(text.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

int writeLinesCrLf(const std::string& path, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return os::writeFileAtomically(path, bytes);
}

} // namespace settings
