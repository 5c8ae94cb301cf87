/*
 * Reads the orientation tag from an EXIF block through libexif, whose functions are looked up in a
 * library loaded at run time. Whatever keeps the tag from being read as a number from 1 to 8 gives
 * 1, the upright orientation.
 */
#include "picture/formats/ExifOrientation.h"

#include "platform/LoadedLibrary.h"

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>
#include <memory>

namespace quiltor::formats {

namespace {

struct Libexif final : LoadedLibrary {
    Libexif() : LoadedLibrary(QUILTOR_EXIF_SONAME, "Cannot load the EXIF reader") {}

    QUILTOR_LOADED_FUNCTION(exif_data_new_from_data);
    QUILTOR_LOADED_FUNCTION(exif_data_unref);
    QUILTOR_LOADED_FUNCTION(exif_content_get_entry);
    QUILTOR_LOADED_FUNCTION(exif_data_get_byte_order);
    QUILTOR_LOADED_FUNCTION(exif_get_short);
};

} // namespace

int ExifOrientation(std::span<const std::byte> exif) {
    const Libexif& libexif = LoadedOnce<Libexif>();
    const std::unique_ptr<ExifData, decltype(libexif.exif_data_unref)> data(
        libexif.exif_data_new_from_data(reinterpret_cast<const unsigned char*>(exif.data()),
                                        static_cast<unsigned int>(exif.size())),
        libexif.exif_data_unref);
    if (!data) {
        return 1;
    }
    ExifEntry* entry = libexif.exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    // The value is read as a 16-bit number, so the entry must have that format and hold at least
    // two bytes.
    if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 ||
        entry->size < 2) {
        return 1;
    }
    // The block states its own byte order, and the entry's bytes are still in it. The entry
    // belongs to data, which must outlive this read.
    const int orientation =
        libexif.exif_get_short(entry->data, libexif.exif_data_get_byte_order(data.get()));
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

} // namespace quiltor::formats
