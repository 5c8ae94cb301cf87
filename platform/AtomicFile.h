#pragma once

#include <string>
#include <string_view>
#include <sys/stat.h>

namespace quiltor {

// How much a committed file is worth to keep through a crash of the machine.
enum class Durability {
    Quick,  // renamed into place as soon as written; a crash right after may lose it
    Synced, // its data reach the disk before the rename, the rename before Commit returns
};

// A file written without a name (or, where the file system cannot, under a hidden temporary name)
// beside its destination and renamed into place only when complete, so that a failed write, or a
// program killed while writing, leaves neither a partial file nor a damaged earlier one. The
// new file keeps the mode of the one it replaces; through a symbolic link the file linked to is
// replaced (or made, for a link that leads nowhere yet). What the path opens decides, not its
// spelling: a device or FIFO (/dev/null, a pipe) is written in place, a FIFO without a reader
// refused at once; a file the program has open for writing (/dev/stdout in any spelling, or a
// link to it) is written through that descriptor as it is, appending where it appends.
// Raises "Cannot create file %s" (with the destination as given) when the file cannot be made or
// put in place, and "Failed to Save Stream" when writing fails, each with the system's error
// number.
class AtomicFile {
public:
    explicit AtomicFile(const std::string& path, Durability durability = Durability::Quick);
    ~AtomicFile(); // without Commit: the temporary file is removed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    int Descriptor() const { return fd_; }
    void Write(std::string_view data);
    void Commit();

private:
    void OpenInPlace(int fd);
    void OpenDeviceInPlace(const struct stat& existing);
    void CreateTemporary(bool replacing, unsigned mode);
    int CreateUnnamed(const std::string& folder, mode_t mode);
    int NameUnnamed(int fd); // 0, or the errno of the failure

    std::string path_;   // as given, for messages
    std::string target_; // the file replaced
    std::string temporary_;
    Durability durability_;
    int fd_ = -1;
    bool inPlace_ = false;
    bool unnamed_ = false; // written without a name until Commit
};

// Writes all of data to a file descriptor, or raises "Failed to Save Stream".
void WriteAll(int fd, std::string_view data);
// The same, for callers with a message of their own: 0, or the errno of the write that failed.
int WriteAllOrErrno(int fd, const void* data, std::size_t size);

// For both programs: SIGINT, SIGTERM, SIGHUP and SIGQUIT remove the temporary file being
// written, and the throwaway folder, before the program ends (a signal ignored when the program
// started stays ignored, as under nohup); a write past the file-size limit (ulimit -f) or to a
// pipe nobody reads any more fails as any failed write does instead of ending the program.
void SetUpSignalsForSaving();

} // namespace quiltor
