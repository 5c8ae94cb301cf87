#pragma once

#include <string>

namespace quiltor {

// A folder of the program's own in $TMPDIR (or /tmp) for files handed to other programs, such as
// pages shown in a browser. It goes with its files when the program ends: when this object goes,
// on SIGINT, SIGTERM, SIGHUP and SIGQUIT (with SetUpSignalsForSaving), and, after a crash, when
// the next program makes one. One at a time.
class ThrowawayFolder {
public:
    // Raises quiltor::Error naming the folder and the system's reason when it cannot be made.
    ThrowawayFolder();
    ~ThrowawayFolder();
    ThrowawayFolder(const ThrowawayFolder&) = delete;
    ThrowawayFolder& operator=(const ThrowawayFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The folder's files and the folder removed at once; safe in a signal handler.
void RemoveThrowawayFolderNow() noexcept;

// The folders named as the throwaway folders of programs that no longer run, removed from
// parent with their files; only folders of this user, never through a link.
void RemoveFoldersOfEndedPrograms(const std::string& parent);

} // namespace quiltor
