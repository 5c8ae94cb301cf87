// Any bytes as a picture of one format, QUILTOR_FUZZ_FORMAT (built once for each): its reader
// gives every row or refuses with the program's error, within a pixel limit, and no jump of the
// library passes over the reader's C++ frames. The same bytes through a pipe, read onward from
// the stream after the signature as standard input is, give the same rows or the same refusal.
#include "fuzz/PipeWriter.h"
#include "picture/formats/ReadAheadRows.h"
#include "platform/Error.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 20;

std::vector<quiltor::Colour> AllRows(quiltor::ByteSource& source, quiltor::SpooledSource* stream,
                                     std::string& refusal) {
    std::vector<quiltor::Colour> all;
    try {
        if (stream != nullptr) {
            stream->ReadUpTo(quiltor::kSignatureSize);
        }
        quiltor::SourceInput input(source, stream);
        const auto rows =
            quiltor::OpenDecodedRows(quiltor::EntryOf(quiltor::PictureFormat::QUILTOR_FUZZ_FORMAT),
                                     input, 0xFFFFFF, kMaxPixels);
        for (int y = 0; y < rows->Height(); ++y) {
            const auto row = rows->NextRow();
            all.insert(all.end(), row.begin(), row.end());
        }
    } catch (const quiltor::Error& error) {
        refusal = std::string(error.message()) + " (" + error.Reason() + ")";
    }
    return all;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The writer learns from a failed write that the reader has read all it wanted.
    std::signal(SIGPIPE, SIG_IGN);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quiltor::MemorySource file(std::as_bytes(std::span(data, size)));
    std::string fileRefusal;
    const auto fromFile = AllRows(file, nullptr, fileRefusal);

    int pipe[2];
    if (::pipe(pipe) != 0) {
        return 0;
    }
    std::string streamRefusal;
    std::vector<quiltor::Colour> fromStream;
    {
        const quiltor::fuzz::PipeWriter writer(pipe[1], data, size);
        {
            quiltor::SpooledSource stream(pipe[0]);
            fromStream = AllRows(stream, &stream, streamRefusal);
        }
        ::close(pipe[0]); // the writer stops at what is not read
    }
    if (fromStream != fromFile || streamRefusal != fileRefusal) {
        __builtin_trap();
    }
    return 0;
}
