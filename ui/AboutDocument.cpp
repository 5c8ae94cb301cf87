/*
 * Tries the bare name in the current folder, then the program's folder, then the data folder
 * reached from it; the first regular file wins.
 */
#include "ui/AboutDocument.h"

#include <filesystem>
#include <system_error>

namespace quiltor {

namespace {

constexpr const char* kAboutDocument = "quiltor.rtf";

bool IsFile(const std::filesystem::path& path) {
    // With an error_code, a path that cannot be examined gives false instead of an exception.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

std::string AboutDocumentPath(const std::string& programFolder) {
    if (IsFile(kAboutDocument) || programFolder.empty()) {
        return kAboutDocument;
    }
    const std::filesystem::path folder(programFolder);
    for (const auto& candidate :
         {folder / kAboutDocument, folder / QUILTOR_DATA_FROM_PROGRAM / kAboutDocument}) {
        if (IsFile(candidate)) {
            return candidate.string();
        }
    }
    return kAboutDocument;
}

} // namespace quiltor
