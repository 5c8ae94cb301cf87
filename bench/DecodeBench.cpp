// Decodes a picture of a format read through a library by the converter's reader and drops the
// rows: the floor under the converter's time for the picture, without the page.
//
//   quiltor_bench_decode PICTURE
#include "picture/formats/ReadAheadRows.h"
#include "platform/Error.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: quiltor_bench_decode PICTURE\n", stderr);
        return 2;
    }
    try {
        quiltor::FileSource file(argv[1]);
        const quiltor::PictureFormatEntry& format =
            quiltor::FormatOf(quiltor::FormatRule::FirstBytes, argv[1], file);
        if (format.read == nullptr) {
            std::fputs("not a picture read through a library\n", stderr);
            return 2;
        }
        quiltor::SourceInput input(file);
        const auto rows = quiltor::OpenDecodedRows(format, input, 0xFFFFFF, std::uint64_t{1} << 28);
        quiltor::Colour sum = 0; // so that the rows are not optimised away
        for (int y = 0; y < rows->Height(); ++y) {
            const auto row = rows->NextRow();
            sum ^= row.empty() ? 0 : row[static_cast<std::size_t>(y) % row.size()];
        }
        std::printf("%dx%d %08x\n", rows->Width(), rows->Height(), sum);
    } catch (const quiltor::Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
