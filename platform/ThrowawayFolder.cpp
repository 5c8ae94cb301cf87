/*
 * Makes a private folder whose name carries the process id, and removes it by three routes that
 * share RemoveFolderOfFiles. The constructor first clears folders left by processes that have
 * ended, then creates its own and publishes the path in folderPath. The destructor and
 * RemoveThrowawayFolderNow each set that pointer to null before they delete, so a later signal
 * finds nothing to do.
 */
#include "platform/ThrowawayFolder.h"

#include "platform/Error.h"
#include "platform/Paths.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quiltor {

namespace {

constexpr std::string_view kPrefix = "quiltor-pages-";

// The folder for the signal handler, published once its path is complete.
std::atomic<const char*> folderPath{nullptr};

// Removes every entry of a folder of plain files, and the folder; only system calls, so that a
// signal handler may call it. The directory entries are read raw: readdir may allocate.
void RemoveFolderOfFiles(int parent, const char* name) noexcept {
    // O_NOFOLLOW makes the open fail on a symbolic link, so a link under this name never leads to
    // the files of another folder.
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        return;
    }
    alignas(8) char entries[4096];
    long read = 0;
    while ((read = ::syscall(SYS_getdents64, folder, entries, sizeof entries)) > 0) {
        for (long at = 0; at < read;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
            const char* file = entry->d_name;
            if (std::strcmp(file, ".") != 0 && std::strcmp(file, "..") != 0) {
                ::unlinkat(folder, file, 0);
            }
            // Records vary in length with the file name, so the step to the next one comes from
            // the record itself.
            at += entry->d_reclen;
        }
    }
    ::close(folder);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

// The process id in a throwaway folder's name, quiltor-pages-PID-XXXXXX, or 0.
pid_t OwnerOf(std::string_view name) {
    if (!name.starts_with(kPrefix)) {
        return 0;
    }
    name.remove_prefix(kPrefix.size());
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // "quiltor-pages-4711-Ab12Cd" gives 4711; without the "-" after the digits the name is not one
    // of ours. Zero and negative numbers are refused because kill takes them for process groups.
    return error == std::errc() && pid > 0 && end != name.data() + name.size() && *end == '-' ? pid
                                                                                              : 0;
}

} // namespace

void RemoveFoldersOfEndedPrograms(const std::string& parent) {
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) {
        return;
    }
    DIR* listing = ::fdopendir(::dup(parentFd));
    while (listing != nullptr) {
        const dirent* entry = ::readdir(listing);
        if (entry == nullptr) {
            break;
        }
        const pid_t owner = OwnerOf(entry->d_name);
        struct stat facts {};
        // Signal 0 only asks whether the process exists. ESRCH alone proves it gone; EPERM would
        // mean it runs under another user. The folder must also be a real directory of this user.
        if (owner != 0 && ::kill(owner, 0) != 0 && errno == ESRCH &&
            ::fstatat(parentFd, entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(facts.st_mode) && facts.st_uid == ::getuid()) {
            RemoveFolderOfFiles(parentFd, entry->d_name);
        }
    }
    if (listing != nullptr) {
        ::closedir(listing);
    }
    ::close(parentFd);
}

ThrowawayFolder::ThrowawayFolder() {
    const std::string root = TemporaryFolder();
    RemoveFoldersOfEndedPrograms(root);
    std::string pattern =
        root + "/" + std::string(kPrefix) + std::to_string(::getpid()) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw Error("Cannot make a folder in " + root + " (" + std::strerror(errno) + ")");
    }
    path_ = std::move(pattern);
    // The pointer is taken from path_ after the move, since moving a short string copies its
    // characters to a new place.
    folderPath.store(path_.c_str(), std::memory_order_release);
}

ThrowawayFolder::~ThrowawayFolder() {
    folderPath.store(nullptr, std::memory_order_release);
    RemoveFolderOfFiles(AT_FDCWD, path_.c_str());
}

void RemoveThrowawayFolderNow() noexcept {
    // The exchange hands the path to one caller only, so a second signal does not start the
    // removal again.
    if (const char* path = folderPath.exchange(nullptr, std::memory_order_acq_rel)) {
        RemoveFolderOfFiles(AT_FDCWD, path);
    }
}

} // namespace quiltor
