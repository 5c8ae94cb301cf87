// Files of a few bytes whose headers claim the largest pictures there are, or more than they hold:
// previewed as the open dialog previews them and opened in the window, each costs little
// memory beyond what the window holds at rest.
#include "tests/widgets/ProgramTest.h"
#include "widgets/PicturePreview.h"

#include <QApplication>
#include <array>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace quiltor {
namespace {

// The process's resident memory in KiB now, and at its peak since the last ResetPeak.
long Resident(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field)) {
            return std::stol(line.substr(std::string(field).size()));
        }
    }
    return -1;
}
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string Le32(std::uint32_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}
std::string Be32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A 24-bit bitmap's headers alone.
std::string BitmapHeaders(std::uint32_t width, std::uint32_t height) {
    return "BM" + Le32(54) + Le32(0) + Le32(54) + Le32(40) + Le32(width) + Le32(height) +
           std::string("\x01\x00\x18\x00", 4) + Le32(0) + Le32(0) + Le32(2835) + Le32(2835) +
           Le32(0) + Le32(0);
}

// A PNG's signature and header chunk of 16384 x 16384 RGB pixels, and an empty IDAT.
std::string PngClaim() {
    const std::string ihdr = "IHDR" + Be32(16384) + Be32(16384) + std::string("\x08\x02\0\0\0", 5);
    return "\x89PNG\r\n\x1a\n" + Be32(13) + ihdr + Be32(0) + Be32(0) + "IDAT" + Be32(0);
}

// A JPEG's start, quantisation table and frame header of 16384 x 16384, and nothing after.
std::string JpegClaim() {
    return std::string("\xFF\xD8\xFF\xDB\x00\x43\x00", 7) + std::string(64, '\x01') +
           std::string(
               "\xFF\xC0\x00\x11\x08\x40\x00\x40\x00\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 19);
}

class WindowMemory : public test::ProgramTest {};

TEST_F(WindowMemory, SmallFilesThatClaimHugePicturesCostLittleToPreviewAndOpen) {
    const std::array<std::pair<const char*, std::string>, 7> files = {{
        {"wide.bmp", BitmapHeaders(1u << 28, 1)},
        {"tall.bmp", BitmapHeaders(1, 1u << 28)},
        {"square.bmp", BitmapHeaders(16384, 16384)},
        {"claim.png", PngClaim()},
        {"claim.jpg", JpegClaim()},
        {"claim.tif",
         test::TempDirTest::Read(QUILTOR_SOURCE_DIR
                                 "/fuzz/regressions/tiff/one-strip-claims-16384-squared.tif")},
        {"grid.heic",
         test::TempDirTest::Read(QUILTOR_SOURCE_DIR
                                 "/fuzz/regressions/heic/grid-larger-than-its-header.heic")},
    }};
    constexpr long kMostKiB = 100 * 1024;
    Start();
    PicturePreview preview;
    preview.show();
    for (const auto& [name, bytes] : files) {
        const std::string path = Write(name, bytes);
        QApplication::processEvents();
        const long atRest = Resident("VmRSS:");
        ResetPeak();
        preview.ShowFile(QString::fromStdString(path));
        while (!preview.Answered()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        EXPECT_LE(Resident("VmHWM:") - atRest, kMostKiB) << name << " previewed";
        ResetPeak();
        // As a drop opens it; a refusal is told in the error box, and the picture before stays.
        Main().OpenAtStart(path);
        Main().repaint();
        QApplication::processEvents();
        EXPECT_LE(Resident("VmHWM:") - atRest, kMostKiB) << name << " opened";
        Dialogs().errors.clear();
        Main().OpenAtStart(Write("one.bmp", BitmapHeaders(1, 1) + std::string(4, '\0')));
    }
}

} // namespace
} // namespace quiltor
