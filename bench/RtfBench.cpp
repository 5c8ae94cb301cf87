// Reading RTF: time and memory per byte of input, one measurement per run.
//
//   quiltor_bench_rtf runs MB        runs of one letter in alternating formats, each naming a font
//                                    with a 255-character name
//   quiltor_bench_rtf codepages MB   text whose code page changes every few bytes, through a
//                                    hundred code pages in turn
#include "bench/Memory.h"
#include "rtf/RichText.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

std::string Runs(std::size_t bytes) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f1 " + std::string(255, 'N') + ";}}\\f1 ";
    while (rtf.size() < bytes) {
        rtf += "\\b a\\b0 a";
    }
    return rtf + "}";
}

std::string CodePages(std::size_t bytes) {
    std::string rtf = "{\\rtf1\\ansi ";
    for (int page = 0; rtf.size() < bytes; page = (page + 1) % 100) {
        rtf += "\\ansicpg" + std::to_string(900 + page) + " \\'e9t\\'e9 ";
    }
    return rtf + "}";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: quiltor_bench_rtf runs|codepages MB\n", stderr);
        return 2;
    }
    const std::string mode = argv[1];
    const std::size_t bytes = std::stoul(argv[2]) << 20;
    const std::string rtf = mode == "runs" ? Runs(bytes) : CodePages(bytes);
    const long before = quiltor::bench::ResidentNow();
    const auto start = std::chrono::steady_clock::now();
    const quiltor::RichDocument document = quiltor::ReadRtf(rtf);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long grown = quiltor::bench::ResidentPeak() - before;
    std::printf("%s: %zu bytes read in %.3f s; memory grew by %.0f MiB, %.2f bytes per byte "
                "(%zu paragraphs)\n",
                mode.c_str(), rtf.size(), seconds, grown / 1048576.0,
                static_cast<double>(grown) / static_cast<double>(rtf.size()),
                document.Paragraphs().size());
    return 0;
}
