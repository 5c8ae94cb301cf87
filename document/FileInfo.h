#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quiltor::document {

// The size in bytes of the picture file, measured the way the report has always done it: the
// file is opened for reading and writing (an existing file only, shared with other programs),
// asked its size and closed. Any failure gives nothing, so a missing file, a directory, a
// read-only file and an empty path all do.
std::optional<std::uint64_t> MeasureFileSize(const std::string& path);

// What the report needs besides the measured size.
struct FileInfoFacts {
    std::string SourceFile{}; // the picture's path as chosen
    int Width = 0;            // of the image control
    int Height = 0;
    std::uint64_t LineCount = 0;  // of the document
    std::uint64_t TextLength = 0; // of the document's lines, each with CR LF
};

// The file-information message. Its line breaks are "\n\r" (line feed, then carriage return);
// size is the measured file size, or nothing for "Error".
std::string FileInfoMessage(const FileInfoFacts& facts, std::optional<std::uint64_t> size);

// The same, measuring the picture file named by facts.SourceFile.
std::string FileInfoMessage(const FileInfoFacts& facts);

// The name the save dialog proposes: the picture's file-name part with the text after the first
// occurrence of its extension's "." replaced by "html"; "html" alone without an extension.
// C:\pics\logo.BMP gives logo.html, C:\pics\a.bmp.bmp gives a.html.
std::string SuggestedSaveName(std::string_view sourceFile);

} // namespace quiltor::document
