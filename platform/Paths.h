#pragma once

#include <string>
#include <string_view>

// Splitting a path into its file-name part and its extension, and where temporary files go.
// Backslash and colon delimit path components as on Windows; "/" does too, since paths on this
// platform use it.
namespace quiltor {

// Everything after the last delimiter; the whole path when it has none.
std::string_view ExtractFileName(std::string_view path);

// From the last "." to the end, the "." included, provided no delimiter follows that ".";
// otherwise empty.
std::string_view ExtractFileExt(std::string_view path);

// Where temporary files go: TMPDIR, or /tmp.
std::string TemporaryFolder();

// A path as a line of messages tells it: its control characters written as \n, \t, \r or \xHH,
// so that a name holding a line break still takes one line.
std::string PrintablePath(std::string_view path);

} // namespace quiltor
