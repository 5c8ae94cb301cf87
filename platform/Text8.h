#pragma once

#include <string>
#include <string_view>

namespace quiltor {

// The program holds text as UTF-8 and writes documents as 8-bit windows-1252, the character set
// they declare. A character windows-1252 cannot hold is written as an HTML numeric character
// reference (U+4E2D as "&#20013;"), so the page still shows it; a byte that is not valid UTF-8
// stands for U+FFFD and is written as "&#65533;".
void AppendWindows1252(std::string_view utf8, std::string& out);

std::string ToWindows1252(std::string_view utf8);

} // namespace quiltor
