#pragma once

#include "platform/Colour.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quiltor {

// What the samples of a stored pixel are: every reader gives four bytes a pixel, red, green, blue
// and alpha (a grey picture's grey in all three, a picture without alpha's as it comes); a CMYK
// picture's inks, cyan, magenta, yellow and black, 0 for none; or a Lab picture's L* (0 to 255
// for 0 to 100), a* and b* (128 for 0) and alpha, relative to D50 as ICC profiles take it.
enum class Channels { Grey, Rgb, Cmyk, Lab };

// How a stored pixel's colour stands to its alpha.
enum class Alpha {
    None,         // the picture is opaque; the fourth byte means nothing
    Straight,     // the colour as it is, the alpha beside it
    Premultiplied // the colour already multiplied by the alpha
};

// The colour primaries and transfer of a picture that names them by number instead of carrying a
// profile (ITU-T H.273, as AVIF's and HEIC's nclx box and video streams give them).
struct CodedColours {
    int primaries = 1; // 1 BT.709, as sRGB; 9 BT.2020; 12 Display P3 ...
    int transfer = 13; // 13 sRGB; 1 BT.709; 8 linear; 16 PQ; 18 HLG ...
};

// PNG's own colour chunks before its pixels.
struct PngColourChunks {
    bool srgb = false; // an sRGB chunk: the colours are sRGB, whatever else the file says
    double gamma = 0;  // gAMA: the exponent that encoded the levels; 0 for none
    std::optional<std::array<double, 8>> chromaticities; // cHRM: white, red, green, blue; x, y
};

// How the file describes its colours; the stage that shows them decides what to make of it.
struct ColourDescription {
    std::string icc; // an ICC profile, empty for none
    std::optional<CodedColours> coded;
    PngColourChunks png;
};

// What a reader says of its picture before it gives a pixel: the size as stored, how it is to be
// turned to show (an EXIF orientation, 1 to 8), and what its samples mean.
struct PictureHeader {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    int orientation = 1;
    Channels channels = Channels::Rgb;
    Alpha alpha = Alpha::None;
    ColourDescription colours;
};

// A picture read through a format's library: its header first, then, once the picture's size is
// allowed, its rows from the top as stored, four bytes a pixel. What the samples mean is for the
// stage that shows them (picture/stage/ShownRows.h): a reader has no colour, alpha or orientation
// of its own to apply.
class StoredPicture {
public:
    virtual ~StoredPicture() = default;

    // The header; what it says of colours and alpha may be completed by Start.
    const PictureHeader& Header() const { return header_; }
    // Starts reading the pixels, once their number is allowed: a reader that decodes its picture
    // whole does it here. Raises "<format> image is not valid" with the reason.
    virtual void Start() {}
    // The next stored row, 4 * width bytes. Raises as Start does, or as the input does.
    virtual void NextRow(std::span<std::uint8_t> row) = 0;

protected:
    PictureHeader header_;
};

} // namespace quiltor
