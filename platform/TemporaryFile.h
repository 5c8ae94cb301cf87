#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quiltor {

// A file nobody can open by name, in TMPDIR, or -1 when none can be made there; errno tells why.
int UnnamedTemporaryFile();

// Data the program keeps a while that would take too much memory: written front to back into a
// file nobody can open by name, read back from anywhere, gone once closed. Failures raise
// "Cannot keep WHAT in TMPDIR, FOLDER" with the system's reason, WHAT as given.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string what);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void Append(std::span<const std::byte> bytes);
    // Exactly out.size() bytes from offset, which Append has written.
    void ReadAt(std::uint64_t offset, std::span<std::byte> out) const;

private:
    [[noreturn]] void Failed(int code) const;

    std::string what_;
    int fd_ = -1;
};

} // namespace quiltor
