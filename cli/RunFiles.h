#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace quiltor::cli {

// The files one run of the converter reads and writes, so that no page replaces one of the
// run's own pictures, or the page of another picture written earlier in the same run. Files are
// told apart by what they are: device and inode where the file exists, the resolved path where
// it does not yet. Devices and FIFOs are written in place, never replaced, so they never clash.
class RunFiles {
public:
    // The pictures of the run; "-" is standard input.
    explicit RunFiles(const std::vector<std::string>& pictures);

    // Raises "its page PAGE would replace the picture OTHER" or "... the page of OTHER" when
    // writing a page at path page would.
    void CheckPage(const std::string& page) const;
    // The same for a page written to standard output, by what the descriptor opens: a shell's
    // "> picture" or "1<> picture" must not have the converter write over what it reads.
    void CheckStandardOutput() const;
    // The page of picture is written.
    void PageWritten(const std::string& picture, const std::string& page);

private:
    struct Identity {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        std::string resolved; // where it does not exist
        bool Same(const Identity& other) const;
    };
    struct Named {
        Identity identity;
        std::string picture;
    };
    static Identity IdentityOf(const std::string& path);
    static bool Replaceable(const std::string& path);

    std::vector<Named> pictures_;
    std::vector<Named> pages_;
};

} // namespace quiltor::cli
