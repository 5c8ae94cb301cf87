#pragma once

#include <string>
#include <string_view>

namespace quiltor {

// The program holds text as UTF-8 and writes documents as 8-bit windows-1252, the character set
// they declare. A character windows-1252 cannot hold is written as an HTML numeric character
// reference (U+4E2D as "&#20013;"), so the page still shows it. A byte that is not valid UTF-8
// (a Latin-1 file name, a fill text typed in windows-1252) is taken for the windows-1252
// character it is and written as itself. The five bytes windows-1252 leaves undefined (81, 8D,
// 8F, 90, 9D) stand for the control characters U+0081 and so on, both ways, so that every byte
// of a file read as windows-1252 is written back as it was.
void AppendWindows1252(std::string_view utf8, std::string& out);

// Appends text as documents are written: windows-1252 as above, with every line break (CR LF,
// LF or a lone CR) written as CR LF.
void AppendDocumentText(std::string_view utf8, std::string& out);

// The character a windows-1252 byte stands for; the control character of the same number for
// the five bytes it leaves undefined.
char32_t FromWindows1252(unsigned char byte);

// The character at utf8[i], moving i past it; a byte that is not UTF-8 is the windows-1252
// character it is.
char32_t NextCharacter(std::string_view utf8, std::size_t& i);

// The windows-1252 byte for a character, or -1 when windows-1252 has none.
int Windows1252Byte(char32_t c);

// Appends a code point as UTF-8.
void AppendUtf8(char32_t c, std::string& out);

// Whether bytes are valid UTF-8 throughout.
bool IsValidUtf8(std::string_view bytes);

} // namespace quiltor
