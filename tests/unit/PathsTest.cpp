/*
 * Checks how a path splits into file name and extension: a slash, a backslash or a drive's colon
 * ends the folder part.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>

namespace quiltor {
namespace {

TEST(Paths, FileNamePartAndExtension) {
    struct Case {
        std::string_view path, name, ext;
    };
    // A dot in a folder's name starts no extension, and a last dot is itself one.
    const Case cases[] = {
        {"C:\\pics\\logo.bmp", "logo.bmp", ".bmp"},
        {"C:logo.BMP", "logo.BMP", ".BMP"},
        {"/home/ann/a.bmp.bmp", "a.bmp.bmp", ".bmp"},
        {"C:\\my.pics\\scan", "scan", ""},
        {"/home/my.pics/scan", "scan", ""},
        {"C:\\pics\\scan.", "scan.", "."},
        {"logo", "logo", ""},
        {"", "", ""},
        {"C:\\pics\\", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExtractFileName(c.path), c.name);
        EXPECT_EQ(ExtractFileExt(c.path), c.ext);
    }
}

} // namespace
} // namespace quiltor
