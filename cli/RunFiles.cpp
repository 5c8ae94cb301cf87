/*
 * Keeps one run of the converter from writing a page over a picture it reads or a page it has
 * already written. The constructor records the identities of the pictures, the checks compare a
 * target with what is recorded, and PageWritten adds finished pages. A check knows only the pages
 * recorded so far, so each page has to be recorded before the next is checked.
 */
#include "cli/RunFiles.h"

#include "platform/Error.h"
#include "platform/Messages.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace quiltor::cli {

// Hard links and symbolic links to one file count as the same file. If just one of the two exists
// they differ, whatever their paths.
bool RunFiles::Identity::Same(const Identity& other) const {
    if (exists && other.exists) {
        return device == other.device && inode == other.inode;
    }
    return !exists && !other.exists && resolved == other.resolved;
}

RunFiles::Identity RunFiles::IdentityOf(const std::string& path) {
    Identity identity;
    struct stat info {};
    const bool standardInput = path == "-";
    // stat follows symbolic links, so a link gets its target's identity; a call that fails for
    // whatever reason counts as not existing.
    if ((standardInput ? ::fstat(STDIN_FILENO, &info) : ::stat(path.c_str(), &info)) == 0) {
        identity.exists = true;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
        return identity;
    }
    if (!standardInput) {
        std::error_code ignored;
        // Normalised so that "./a.html" and "a.html" compare equal while neither exists.
        identity.resolved =
            std::filesystem::weakly_canonical(std::filesystem::absolute(path, ignored), ignored)
                .string();
    }
    return identity;
}

// Whether writing a page at path replaces what is there: a regular file, or nothing yet.
bool RunFiles::Replaceable(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode);
}

RunFiles::RunFiles(const std::vector<std::string>& pictures) {
    for (const auto& picture : pictures) {
        // A picture that is not there cannot be replaced, nor read.
        if (const Identity identity = IdentityOf(picture); identity.exists) {
            pictures_.push_back({identity, picture});
        }
    }
}

void RunFiles::CheckPage(const std::string& page) const {
    if (!Replaceable(page)) {
        return;
    }
    const Identity identity = IdentityOf(page);
    for (const auto& [other, otherPicture] : pictures_) {
        if (identity.exists && other.Same(identity)) {
            throw Error(messages::PageWouldReplacePicture(page, otherPicture));
        }
    }
    for (const auto& [other, otherPicture] : pages_) {
        if (other.Same(identity)) {
            throw Error(messages::PageWouldReplacePage(page, otherPicture));
        }
    }
}

void RunFiles::CheckStandardOutput() const {
    struct stat info {};
    // A terminal or a pipe passes unchecked, as does a descriptor that cannot be examined.
    if (::fstat(STDOUT_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) {
        return;
    }
    const Identity identity{
        .exists = true, .device = info.st_dev, .inode = info.st_ino, .resolved = {}};
    for (const auto& [other, otherPicture] : pictures_) {
        if (other.Same(identity)) {
            throw Error(messages::PageWouldReplacePicture(
                "(standard output)", otherPicture == "-" ? "(standard input)" : otherPicture));
        }
    }
}

void RunFiles::PageWritten(const std::string& picture, const std::string& page) {
    if (Replaceable(page)) {
        // The identity is taken now, since a newly created page had no inode when it was checked.
        pages_.push_back({IdentityOf(page), picture});
    }
}

} // namespace quiltor::cli
