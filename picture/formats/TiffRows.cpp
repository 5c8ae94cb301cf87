// TIFF through libtiff, loaded the first time a TIFF is read: read where the file lies (a stream
// as far as libtiff asks), a band of rows at a time (a strip's or a row of tiles'), as stored.
// Most kinds come through libtiff's RGBA reader, which knows every kind a scanner or an editor
// writes; the kinds whose samples the stage must see as they are (CMYK, for its profile; Lab; a
// palette with alpha, which that reader drops) are read from the samples here.
#include "picture/formats/ReaderInput.h"
#include "picture/formats/Readers.h"
#include "picture/formats/TiffFile.h"
#include "picture/formats/TiffSamples.h"
#include "platform/Error.h"
#include "platform/Messages.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace quiltor::formats {

namespace {

// libtiff's RGBA reader, a band of rows at a time, as stored: asked for the file's own
// orientation, it neither flips nor turns. Its alpha is premultiplied, but for grey with alpha.
class RgbaBands final : public TiffBands {
public:
    RgbaBands(const TiffFile& file, PictureHeader& header) : file_(file) {
        char reason[1024] = {};
        if (LoadedTiff().TIFFRGBAImageBegin(&image_, file.Get(), 1, reason) == 0) {
            file.Refuse("its kind of picture is not read");
        }
        began_ = true;
        image_.req_orientation = image_.orientation;
        const bool grey = image_.photometric == PHOTOMETRIC_MINISBLACK ||
                          image_.photometric == PHOTOMETRIC_MINISWHITE;
        header.channels = grey ? Channels::Grey : Channels::Rgb;
        if (image_.alpha != 0 && image_.photometric != PHOTOMETRIC_PALETTE &&
            image_.photometric != PHOTOMETRIC_SEPARATED) {
            // Grey with its alpha beside it is given as the file stores it; every other kind
            // with its colours multiplied by the alpha.
            const bool asStored =
                grey && image_.isContig && image_.samplesperpixel == 2 && image_.bitspersample == 8;
            header.alpha = asStored && image_.alpha == EXTRASAMPLE_UNASSALPHA
                               ? Alpha::Straight
                               : Alpha::Premultiplied;
        }
    }
    ~RgbaBands() override {
        if (began_) {
            LoadedTiff().TIFFRGBAImageEnd(&image_);
        }
    }

    // libtiff's pixels are words with red in the low byte: RGBA bytes in memory, written where
    // the band is kept (a vector's memory suits a word's alignment).
    void ReadBand(std::uint32_t top, std::uint32_t rows, std::span<std::uint8_t> out) override {
        static_assert(std::endian::native == std::endian::little);
        image_.row_offset = static_cast<int>(top);
        image_.col_offset = 0;
        if (LoadedTiff().TIFFRGBAImageGet(&image_, reinterpret_cast<std::uint32_t*>(out.data()),
                                          image_.width, rows) == 0) {
            file_.Refuse("its picture lies past the end of the file");
        }
    }

private:
    const TiffFile& file_;
    TIFFRGBAImage image_{};
    bool began_ = false;
};

class TiffPicture final : public StoredPicture {
public:
    TiffPicture(SourceInput& input) : file_(input.RandomAccess()) {
        header_.width = file_.Field<std::uint32_t>(TIFFTAG_IMAGEWIDTH, 0);
        header_.height = file_.Field<std::uint32_t>(TIFFTAG_IMAGELENGTH, 0);
        if (header_.width == 0 || header_.height == 0) {
            file_.Refuse("no picture");
        }
        const auto orientation =
            file_.Field<std::uint16_t>(TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        // The tag's numbers are those EXIF took from it.
        header_.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
        std::uint32_t size = 0;
        void* icc = nullptr;
        if (LoadedTiff().TIFFGetField(file_.Get(), TIFFTAG_ICCPROFILE, &size, &icc) != 0 &&
            icc != nullptr && size > 0) {
            header_.colours.icc.assign(static_cast<const char*>(icc), size);
        }
        // Which reader serves is known from the header: how many rows a band takes too.
        bands_ = MakeSampleBands(file_, header_);
        if (!bands_) {
            bands_ = std::make_unique<RgbaBands>(file_, header_);
        }
        bandRows_ = BandRows(file_, header_.height);
    }

    void Start() override { band_.resize(static_cast<std::size_t>(header_.width) * 4 * bandRows_); }

    void NextRow(std::span<std::uint8_t> row) override {
        if (next_ == bandEnd_) {
            bandTop_ = next_;
            bandEnd_ = std::min<std::uint64_t>(header_.height, next_ + bandRows_);
            const auto rows = static_cast<std::uint32_t>(bandEnd_ - bandTop_);
            bands_->ReadBand(static_cast<std::uint32_t>(bandTop_), rows,
                             std::span(band_).first(row.size() * rows));
        }
        std::copy_n(band_.begin() + static_cast<std::ptrdiff_t>((next_ - bandTop_) * row.size()),
                    row.size(), row.begin());
        ++next_;
    }

private:
    TiffFile file_;
    std::unique_ptr<TiffBands> bands_;
    std::uint32_t bandRows_ = 1;
    std::vector<std::uint8_t> band_;
    std::uint64_t next_ = 0;
    std::uint64_t bandTop_ = 0;
    std::uint64_t bandEnd_ = 0;
};

} // namespace

std::unique_ptr<StoredPicture> ReadTiff(SourceInput& input, std::uint64_t maxPixels) {
    BoundInputByLimit(input, messages::kTiffNotValid, maxPixels, kTiffBytesPerPixel);
    return std::make_unique<TiffPicture>(input);
}

} // namespace quiltor::formats
