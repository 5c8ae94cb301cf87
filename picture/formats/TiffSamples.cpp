/*
 * Hands out the samples of 8-bit, interleaved TIFFs band by band, each pixel laid out as four
 * bytes with no conversion to RGB except through a palette. MakeSampleBands judges the tags,
 * writes what the samples are into the header and gives back a SampleBands, or null for a picture
 * it does not take. BandRows gives the height of a band, and ReadBand then fetches one strip or
 * one row of tiles into samples_ and passes it row by row to ToPixels. The reader keeps a
 * reference to the TiffFile, which must outlive it.
 */
#include "picture/formats/TiffSamples.h"

#include <algorithm>
#include <vector>

namespace quiltor::formats {

namespace {

// Lab and SignedLab have the same layout and differ only in how a and b are stored, which ToPixels
// evens out.
enum class Kind { Cmyk, Lab, SignedLab, PaletteWithAlpha };

// The pixels of a row of samples, spp bytes each, as four bytes each.
class SampleBands final : public TiffBands {
public:
    // The palette is read here, once, so a missing one is refused before any band is asked for.
    SampleBands(const TiffFile& file, Kind kind, unsigned samplesPerPixel)
        : file_(file), kind_(kind), spp_(samplesPerPixel),
          width_(file.Field<std::uint32_t>(TIFFTAG_IMAGEWIDTH, 0)) {
        if (kind == Kind::PaletteWithAlpha) {
            ReadPalette();
        }
    }

    // top must be the first row of a strip or of a row of tiles, since reading starts at the
    // strip's or tile's own beginning. out needs width x rows x 4 bytes.
    void ReadBand(std::uint32_t top, std::uint32_t rows, std::span<std::uint8_t> out) override {
        // A sample is one byte here, as MakeSampleBands turns away other depths: 100 pixels of 5
        // samples make rows of 500 bytes.
        const std::size_t rowSamples = static_cast<std::size_t>(width_) * spp_;
        samples_.resize(rowSamples * rows);
        if (LoadedTiff().TIFFIsTiled(file_.Get()) != 0) {
            ReadTiles(top, rows, rowSamples);
        } else {
            ReadStrip(top, rows * rowSamples);
        }
        for (std::uint32_t y = 0; y < rows; ++y) {
            ToPixels(samples_.data() + y * rowSamples,
                     out.data() + y * static_cast<std::size_t>(width_) * 4);
        }
    }

private:
    void ReadStrip(std::uint32_t top, std::size_t bytes) {
        const auto rowsPerStrip = file_.Field<std::uint32_t>(TIFFTAG_ROWSPERSTRIP, 0);
        // Without the tag the whole picture is strip 0, which agrees with BandRows giving the full
        // height. With 16 rows a strip, top 32 falls in strip 2.
        const std::uint32_t strip = rowsPerStrip == 0 ? 0 : top / rowsPerStrip;
        const tmsize_t got = LoadedTiff().TIFFReadEncodedStrip(file_.Get(), strip, samples_.data(),
                                                               static_cast<tmsize_t>(bytes));
        // libtiff returns -1 on failure, so the signed comparison catches both an error and a
        // short strip.
        if (got < static_cast<tmsize_t>(bytes)) {
            file_.Refuse("its picture lies past the end of the file");
        }
    }

    void ReadTiles(std::uint32_t top, std::uint32_t rows, std::size_t rowSamples) {
        const auto tileWidth = file_.Field<std::uint32_t>(TIFFTAG_TILEWIDTH, 0);
        const auto tileLength = file_.Field<std::uint32_t>(TIFFTAG_TILELENGTH, 0);
        tile_.resize(static_cast<std::size_t>(LoadedTiff().TIFFTileSize(file_.Get())));
        const std::size_t tileRow = static_cast<std::size_t>(tileWidth) * spp_;
        // Checked before any copying: a width of 0 would never advance the loop below, and a tile
        // shorter than the band would be read past its end.
        if (tileWidth == 0 || tileLength < rows || tile_.size() < tileRow * rows) {
            file_.Refuse("its tiles are damaged");
        }
        for (std::uint32_t left = 0; left < width_; left += tileWidth) {
            if (LoadedTiff().TIFFReadTile(file_.Get(), tile_.data(), left, top, 0, 0) < 0) {
                file_.Refuse("its picture lies past the end of the file");
            }
            // Tiles at the right edge are padded to full width, and the padding is left out: at
            // width 300 with tiles of 128, the third starts at 256 and gives 44 pixels.
            const std::size_t columns = std::min<std::size_t>(tileWidth, width_ - left) * spp_;
            for (std::uint32_t y = 0; y < rows; ++y) {
                std::copy_n(tile_.begin() + static_cast<std::ptrdiff_t>(y * tileRow), columns,
                            samples_.begin() +
                                static_cast<std::ptrdiff_t>(y * rowSamples + left * spp_));
            }
        }
    }

    // A palette's colours, 16 bits a channel, or 8 where no entry passes 255, as old files and
    // libtiff's own reader take it.
    void ReadPalette() {
        std::uint16_t* red = nullptr;
        std::uint16_t* green = nullptr;
        std::uint16_t* blue = nullptr;
        if (LoadedTiff().TIFFGetField(file_.Get(), TIFFTAG_COLORMAP, &red, &green, &blue) == 0 ||
            red == nullptr) {
            file_.Refuse("its palette is missing");
        }
        bool eightBits = true;
        // The colour map has one entry for each value of a sample, so 256 for the 8 bits
        // MakeSampleBands insists on. One entry above 255 in any channel makes the whole palette
        // 16-bit.
        for (int i = 0; i < 256; ++i) {
            eightBits = eightBits && red[i] < 256 && green[i] < 256 && blue[i] < 256;
        }
        for (int i = 0; i < 256; ++i) {
            const auto level = [eightBits](std::uint16_t value) {
                // Rounded to the nearest level: 65535 becomes 255, 32768 becomes 128 and 257
                // becomes 1.
                return static_cast<std::uint8_t>(eightBits ? value
                                                           : (value * 255u + 32767) / 65535);
            };
            palette_[static_cast<std::size_t>(i)] = {level(red[i]), level(green[i]),
                                                     level(blue[i])};
        }
    }

    void ToPixels(const std::uint8_t* in, std::uint8_t* out) const {
        // in moves by the file's samples and out by four bytes, so samples beyond those used are
        // skipped.
        for (std::uint32_t x = 0; x < width_; ++x, in += spp_, out += 4) {
            switch (kind_) {
            case Kind::Cmyk:
                std::copy_n(in, 4, out);
                break;
            case Kind::Lab:
            case Kind::SignedLab: {
                // Little CMS takes a and b from 0, -128 being 0.
                const std::uint8_t shift = kind_ == Kind::SignedLab ? 0x80 : 0;
                out[0] = in[0];
                // Flipping the top bit turns a signed byte into one offset by 128: -128 (0x80)
                // becomes 0, 0 becomes 128 and 127 becomes 255.
                out[1] = static_cast<std::uint8_t>(in[1] ^ shift);
                out[2] = static_cast<std::uint8_t>(in[2] ^ shift);
                // A fourth sample is copied whatever it means; the header's alpha is set only
                // where the file marks it as alpha.
                out[3] = spp_ > 3 ? in[3] : 255;
                break;
            }
            case Kind::PaletteWithAlpha: {
                // A byte cannot index past the 256 entries, so no check is needed.
                const auto& colour = palette_[in[0]];
                std::copy(colour.begin(), colour.end(), out);
                out[3] = in[1];
                break;
            }
            }
        }
    }

    const TiffFile& file_;
    Kind kind_;
    unsigned spp_;
    std::uint32_t width_;
    std::array<std::array<std::uint8_t, 3>, 256> palette_{};
    std::vector<std::uint8_t> samples_;
    std::vector<std::uint8_t> tile_;
};

} // namespace

// The result lies between 1 and the height: a missing rows-per-strip tag gives the full height,
// and a stored 0 gives 1. The height is raised to at least 1 because std::clamp needs its bounds
// in order.
std::uint32_t BandRows(const TiffFile& file, std::uint64_t height) {
    const std::uint32_t rows = LoadedTiff().TIFFIsTiled(file.Get()) != 0
                                   ? file.Field<std::uint32_t>(TIFFTAG_TILELENGTH, 1)
                                   : file.Field<std::uint32_t>(TIFFTAG_ROWSPERSTRIP, UINT32_MAX);
    return static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(rows, 1, std::max<std::uint64_t>(height, 1)));
}

// The header is left untouched whenever null is returned, so a caller can go on to another way of
// reading with it.
std::unique_ptr<TiffBands> MakeSampleBands(const TiffFile& file, PictureHeader& header) {
    const auto bits = file.Field<std::uint16_t>(TIFFTAG_BITSPERSAMPLE, 1);
    const auto planar = file.Field<std::uint16_t>(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const auto photometric = file.Field<std::uint16_t>(TIFFTAG_PHOTOMETRIC, 0);
    const auto samples = file.Field<std::uint16_t>(TIFFTAG_SAMPLESPERPIXEL, 1);
    std::uint16_t extras = 0;
    std::uint16_t* extraKinds = nullptr;
    LoadedTiff().TIFFGetField(file.Get(), TIFFTAG_EXTRASAMPLES, &extras, &extraKinds);
    // Only the first extra sample is considered as alpha; extras stays 0 when the tag is absent.
    const std::uint16_t alpha = extras > 0 && extraKinds != nullptr ? extraKinds[0] : 0;
    if (bits != 8 || planar != PLANARCONFIG_CONTIG) {
        return nullptr;
    }
    const auto bands = [&](Kind kind) {
        return std::make_unique<SampleBands>(file, kind, samples);
    };
    switch (photometric) {
    case PHOTOMETRIC_SEPARATED:
        if (file.Field<std::uint16_t>(TIFFTAG_INKSET, INKSET_CMYK) != INKSET_CMYK || samples < 4) {
            return nullptr;
        }
        header.channels = Channels::Cmyk;
        return bands(Kind::Cmyk);
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
        if (samples < 3) {
            return nullptr;
        }
        header.channels = Channels::Lab;
        if (samples > 3 && (alpha == EXTRASAMPLE_ASSOCALPHA || alpha == EXTRASAMPLE_UNASSALPHA)) {
            header.alpha = alpha == EXTRASAMPLE_ASSOCALPHA ? Alpha::Premultiplied : Alpha::Straight;
        }
        // CIELAB stores a and b as signed bytes, ICCLAB as unsigned ones offset by 128.
        return bands(photometric == PHOTOMETRIC_CIELAB ? Kind::SignedLab : Kind::Lab);
    case PHOTOMETRIC_PALETTE:
        // A palette without alpha is not taken here.
        if (samples < 2 || (alpha != EXTRASAMPLE_ASSOCALPHA && alpha != EXTRASAMPLE_UNASSALPHA)) {
            return nullptr;
        }
        header.alpha = alpha == EXTRASAMPLE_ASSOCALPHA ? Alpha::Premultiplied : Alpha::Straight;
        return bands(Kind::PaletteWithAlpha);
    default:
        return nullptr;
    }
}

} // namespace quiltor::formats
