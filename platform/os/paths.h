// Small helpers on path text. The separator is '/'; extensions compare
// without regard to case; derived names come from the file name part only.
#pragma once

#include <string>
#include <string_view>

namespace os {

// The text after the last separator (the whole path when there is none).
std::string fileNamePart(std::string_view path);

// The text before the last separator; "/" for a file in the root, empty
// when the path has no separator.
std::string folderPart(std::string_view path);

// The file name's last extension with its dot (".dat"), empty when none.
std::string extensionOf(std::string_view path);

// True when the file name's last extension is ext, in any case; ext may be
// given with or without its dot.
bool hasExtension(std::string_view path, std::string_view ext);

// Replaces the file name's last extension with ext (given with its dot, or
// empty to drop it); a name without extension gets ext appended.
std::string replaceExtension(std::string_view path, std::string_view ext);

// folder + separator + name, without doubling a separator; name alone when
// folder is empty.
std::string joinPath(std::string_view folder, std::string_view name);

// ASCII comparisons without regard to case.
bool equalsNoCase(std::string_view a, std::string_view b);
bool endsWithNoCase(std::string_view text, std::string_view suffix);

} // namespace os
