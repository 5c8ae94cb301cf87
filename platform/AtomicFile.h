#pragma once

#include <string>
#include <string_view>

namespace quiltor {

// A file written under a temporary name beside its destination and renamed into place only when
// complete, so that a failed write leaves neither a partial file nor a damaged earlier one. The
// new file keeps the mode of the one it replaces; through a symbolic link the file linked to is
// replaced. A device or FIFO (/dev/null, a pipe) is written in place.
// Raises "Cannot create file %s" (with the destination as given) when the file cannot be made or
// put in place, and "Failed to Save Stream" when writing fails.
class AtomicFile {
public:
    explicit AtomicFile(const std::string& path);
    ~AtomicFile(); // without Commit: the temporary file is removed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    int Descriptor() const { return fd_; }
    void Write(std::string_view data);
    void Commit();

private:
    std::string path_;   // as given, for messages
    std::string target_; // the file replaced
    std::string temporary_;
    int fd_ = -1;
    bool inPlace_ = false;
};

// Writes all of data to a file descriptor, or raises "Failed to Save Stream".
void WriteAll(int fd, std::string_view data);

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file being written before the program
// ends, for command-line use.
void RemoveTemporaryFilesOnInterrupt();

} // namespace quiltor
