#include "document/FileInfo.h"

#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quiltor::document {

namespace {

// A regular file without any write permission bit is what a read-only file is here; root could
// still open it for writing, but the report treats it as read-only for every user alike.
bool IsWritableRegularFile(const struct stat& info) {
    return S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

} // namespace

std::optional<std::uint64_t> MeasureFileSize(const std::string& path) {
    // Looked at before opening too: opening a device or a FIFO for writing can block or have
    // effects of its own, and only a regular file has a size worth reporting.
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !IsWritableRegularFile(info)) {
        return std::nullopt;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    const bool measured = ::fstat(fd, &info) == 0 && IsWritableRegularFile(info);
    const bool closed = ::close(fd) == 0;
    if (!measured || !closed) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::string FileInfoMessage(const FileInfoFacts& facts, std::optional<std::uint64_t> size) {
    constexpr std::string_view kBreak = "\n\r";
    std::string message;
    message.append("File info ")
        .append(kBreak)
        .append(">>Source<<")
        .append(kBreak)
        .append("  Filename : ")
        .append(ExtractFileName(facts.SourceFile))
        .append(kBreak)
        .append("  Dimensions : ")
        .append(std::to_string(facts.Width))
        .append(" x ")
        .append(std::to_string(facts.Height))
        .append(kBreak)
        .append("  Filesize : ")
        .append(size ? std::to_string(*size) : std::string("Error"))
        .append(" bytes")
        .append(kBreak)
        .append(kBreak)
        .append(">>HTML file<<")
        .append(kBreak)
        .append("  Lines : ")
        .append(std::to_string(facts.LineCount))
        .append(kBreak)
        .append("  Filesize : ")
        .append(std::to_string(facts.TextLength))
        .append(" bytes");
    return message;
}

std::string FileInfoMessage(const FileInfoFacts& facts) {
    return FileInfoMessage(facts, MeasureFileSize(facts.SourceFile));
}

std::string SuggestedSaveName(std::string_view sourceFile) {
    const std::string_view name = ExtractFileName(sourceFile);
    const std::string_view ext = ExtractFileExt(sourceFile);
    // Position counted from 1 of the first occurrence of the extension, 0 when there is none:
    // the first p characters of the name are kept, so the extension's "." stays.
    std::size_t keep = 0;
    if (!ext.empty()) {
        const auto at = name.find(ext);
        if (at != std::string_view::npos) {
            keep = at + 1;
        }
    }
    return std::string(name.substr(0, keep)) + "html";
}

} // namespace quiltor::document
