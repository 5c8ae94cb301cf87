// Writes a benchmark picture: make_bench_picture photo24|noise24|art24|pal8|rle8 WIDTH HEIGHT FILE;
// or the Adobe RGB profile a camera embeds: make_bench_picture adobe-rgb-profile FILE
#include "bench/BenchPictures.h"
#include "tests/support/Profiles.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    // Tested before the count of five below, which would turn this shorter form away with the
    // usage text.
    if (argc == 3 && std::string(argv[1]) == "adobe-rgb-profile") {
        std::ofstream(argv[2], std::ios::binary) << quiltor::test::AdobeRgbProfile();
        return 0;
    }
    if (argc != 5) {
        std::fputs("usage: make_bench_picture photo24|noise24|art24|pal8|rle8 WIDTH HEIGHT FILE\n",
                   stderr);
        return 2;
    }
    const std::string kind = argv[1];
    const int width = std::stoi(argv[2]);
    const int height = std::stoi(argv[3]);
    // The writers that draw random numbers start from fixed seeds, so the same kind and size give
    // the same pixels on a repeated run.
    if (kind == "photo24") {
        quiltor::bench::WritePhoto24(argv[4], width, height);
    } else if (kind == "noise24") {
        quiltor::bench::WriteNoise24(argv[4], width, height);
    } else if (kind == "art24") {
        quiltor::bench::WriteArt24(argv[4], width, height);
    } else if (kind == "pal8") {
        // Written row by row through one row's buffer, where the other kinds build all their pixel
        // data in memory first.
        quiltor::bench::WritePal8(argv[4], width, height);
    } else if (kind == "rle8") {
        quiltor::bench::WriteRle8(argv[4], width, height);
    } else {
        // Reached before any file is opened, so an existing FILE keeps its contents.
        std::fputs("unknown kind\n", stderr);
        return 2;
    }
    return 0;
}
