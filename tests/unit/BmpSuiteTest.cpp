// The loader against a public suite of good, questionable and bad bitmaps with reference
// renderings.
#include "picture/BitmapDecoder.h"
#include "picture/BmpRowReader.h"
#include "platform/Error.h"
#include "platform/Messages.h"

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace quiltor {
namespace {

namespace fs = std::filesystem;

const fs::path kSuite = fs::path(QUILTOR_SUITE_DIR);

// bitmap (as "g/name.bmp") -> its reference file name, where the suite has one.
std::map<std::string, std::string> References() {
    std::map<std::string, std::string> refs;
    std::ifstream in(kSuite / "refs.tsv");
    std::string line;
    std::getline(in, line); // column names
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos && tab + 1 < line.size()) {
            refs[line.substr(0, tab)] = line.substr(tab + 1);
        }
    }
    return refs;
}

std::vector<fs::path> Files(const std::string& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kSuite / folder)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Pixels that differ from the reference in red, green or blue; transparent reference pixels
// (what an RLE file leaves undefined) match anything.
int Mismatches(const PixelBuffer& pixels, const QImage& reference, std::string& first) {
    const QImage ref = reference.convertToFormat(QImage::Format_ARGB32);
    if (ref.width() != pixels.Width() || ref.height() != pixels.Height()) {
        first = "size differs";
        return -1;
    }
    int count = 0;
    std::vector<Colour> row(static_cast<std::size_t>(pixels.Width()));
    for (int y = 0; y < ref.height(); ++y) {
        pixels.ReadRow(y, row);
        for (int x = 0; x < ref.width(); ++x) {
            const QRgb want = ref.pixel(x, y);
            const Colour got = row[static_cast<std::size_t>(x)];
            const Colour wanted =
                static_cast<Colour>(qRed(want) | qGreen(want) << 8 | qBlue(want) << 16);
            if (qAlpha(want) != 0 && got != wanted && count++ == 0) {
                first = "first at " + std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    return count;
}

bool IsLoaderMessage(std::string_view message) {
    return message == messages::kBitmapNotValid || message == messages::kStreamRead ||
           message.starts_with("Win32 Error.  Code: ");
}

TEST(BmpSuite, GoodFilesDecodeExactlyAsTheirReferences) {
    const auto refs = References();
    int checked = 0;
    for (const auto& path : Files("g")) {
        const std::string key = "g/" + path.filename().string();
        SCOPED_TRACE(key);
        FileSource source(path.string());
        const PixelBuffer pixels = DecodeBitmap(source);
        ASSERT_TRUE(refs.contains(key));
        const QImage reference((kSuite / "ref" / refs.at(key)).string().c_str());
        ASSERT_FALSE(reference.isNull());
        std::string where;
        EXPECT_EQ(Mismatches(pixels, reference, where), 0) << where;
        ++checked;
    }
    EXPECT_GE(checked, 27);
}

TEST(BmpSuite, QuestionableFilesDecodeOrAreRefusedWithAMessage) {
    const auto refs = References();
    // Decoded, but their references show something other than the file's own colours.
    const std::set<std::string> otherRendering = {
        "q/rgb24prof2.bmp",   // the reference applies the embedded colour profile
        "q/rgb32-111110.bmp", // 11-bit red 1690 is 210.53 of 255; the reference says 210
    };
    for (const auto& path : Files("q")) {
        const std::string key = "q/" + path.filename().string();
        SCOPED_TRACE(key);
        FileSource source(path.string());
        try {
            const PixelBuffer pixels = DecodeBitmap(source);
            // A decoded file that has a reference must match it, JPEG references aside.
            const auto ref = refs.find(key);
            if (ref != refs.end() && ref->second.ends_with(".png") &&
                !otherRendering.contains(key)) {
                const QImage reference((kSuite / "ref" / ref->second).string().c_str());
                std::string where;
                EXPECT_EQ(Mismatches(pixels, reference, where), 0) << where;
            }
        } catch (const Error& error) {
            EXPECT_TRUE(IsLoaderMessage(error.message())) << error.message();
        }
    }
}

TEST(BmpSuite, BadFilesAreRefusedOrDecodedNeverACrash) {
    for (const auto& path : Files("b")) {
        SCOPED_TRACE(path.filename().string());
        FileSource source(path.string());
        try {
            const PixelBuffer pixels = DecodeBitmap(source);
            EXPECT_LE(std::uint64_t(pixels.Width()) * std::uint64_t(pixels.Height()),
                      kMaxBitmapPixels);
        } catch (const Error& error) {
            EXPECT_TRUE(IsLoaderMessage(error.message())) << error.message();
        }
    }
}

// What the decoder makes of a file: "decoded WxH" with a checksum of its colours (FNV-1a, 64
// bits, row by row), or "refused" with its message, line breaks written as \n.
std::string Outcome(const fs::path& path) {
    FileSource source(path.string());
    try {
        const PixelBuffer pixels = DecodeBitmap(source);
        std::uint64_t hash = 0xCBF29CE484222325u;
        std::vector<Colour> row(static_cast<std::size_t>(pixels.Width()));
        for (int y = 0; y < pixels.Height(); ++y) {
            pixels.ReadRow(y, row);
            for (const Colour colour : row) {
                hash = (hash ^ colour) * 0x100000001B3u;
            }
        }
        char digits[17];
        std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
        return "decoded " + std::to_string(pixels.Width()) + "x" + std::to_string(pixels.Height()) +
               " " + digits;
    } catch (const Error& error) {
        std::string message(error.message());
        for (std::size_t at = 0; (at = message.find('\n', at)) != std::string::npos;) {
            message.replace(at, 1, "\\n");
        }
        return "refused " + message;
    }
}

// Every file of the suite keeps the outcome its manifest pins, so that a file going from decoded
// to refused (or to other colours) is seen. QUILTOR_WRITE_MANIFEST=1 writes the manifest anew.
TEST(BmpSuite, EveryFileKeepsItsPinnedOutcome) {
    const fs::path manifest =
        fs::path(QUILTOR_SOURCE_DIR) / "tests" / "unit" / "bmpsuite-outcomes.tsv";
    std::map<std::string, std::string> outcomes;
    for (const std::string folder : {"g", "q", "b"}) {
        for (const auto& path : Files(folder)) {
            outcomes[folder + "/" + path.filename().string()] = Outcome(path);
        }
    }
    if (std::getenv("QUILTOR_WRITE_MANIFEST") != nullptr) {
        std::ofstream out(manifest);
        for (const auto& [file, outcome] : outcomes) {
            out << file << '\t' << outcome << '\n';
        }
    }
    std::map<std::string, std::string> pinned;
    std::ifstream in(manifest);
    for (std::string line; std::getline(in, line);) {
        const auto tab = line.find('\t');
        pinned[line.substr(0, tab)] = tab == std::string::npos ? "" : line.substr(tab + 1);
    }
    EXPECT_EQ(outcomes.size(), pinned.size());
    for (const auto& [file, outcome] : outcomes) {
        EXPECT_EQ(outcome, pinned[file]) << file;
    }
}

// The rows read straight from the file, whole or in pieces of 7 pixels, are the rows decoded, for
// every file of the suite and for every length the photo-like ones can be cut to.
TEST(BmpSuite, RowsFromTheFileAreTheDecodedRows) {
    const auto rowsOf = [](auto& picture, int width, int height) {
        std::vector<Colour> all;
        std::vector<Colour> row(static_cast<std::size_t>(width));
        for (int y = 0; y < height; ++y) {
            picture.ReadRow(y, row);
            all.insert(all.end(), row.begin(), row.end());
        }
        return all;
    };
    const auto piecesOf = [](BitmapRows& picture) {
        constexpr int kPiece = 7;
        std::vector<Colour> all;
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x < picture.Width(); x += kPiece) {
                std::vector<Colour> piece(
                    static_cast<std::size_t>(std::min(kPiece, picture.Width() - x)));
                picture.ReadRow(y, x, piece);
                all.insert(all.end(), piece.begin(), piece.end());
            }
        }
        return all;
    };
    int readFromFile = 0;
    for (const std::string folder : {"g", "q", "b"}) {
        for (const auto& path : Files(folder)) {
            std::ifstream in(path, std::ios::binary);
            const std::string whole((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            const bool deep = whole.size() > 30 && (whole[28] == 24 || whole[28] == 32);
            for (int part = deep ? 0 : 23; part <= 23; ++part) {
                const std::size_t length = whole.size() * static_cast<std::size_t>(part) / 23;
                SCOPED_TRACE(path.filename().string() + " cut to " + std::to_string(length));
                MemorySource bytes(std::as_bytes(std::span(whole.data(), length)));
                std::string decoded;
                std::string read;
                std::vector<Colour> expected;
                try {
                    const PixelBuffer pixels = DecodeBitmap(bytes);
                    expected = rowsOf(pixels, pixels.Width(), pixels.Height());
                } catch (const Error& error) {
                    decoded = std::string(error.message());
                }
                try {
                    BitmapRows rows(bytes, kMaxBitmapPixels);
                    EXPECT_EQ(rowsOf(rows, rows.Width(), rows.Height()), expected);
                    EXPECT_EQ(piecesOf(rows), expected);
                    readFromFile += length == whole.size() && whole.size() > 54 && deep;
                } catch (const Error& error) {
                    read = std::string(error.message());
                }
                EXPECT_EQ(read, decoded);
            }
        }
    }
    EXPECT_GT(readFromFile, 10);
}

} // namespace
} // namespace quiltor
