#include "picture/formats/ExifOrientation.h"

#include "platform/LoadedLibrary.h"

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>
#include <memory>

namespace quiltor::formats {

namespace {

struct Libexif {
    decltype(&exif_data_new_from_data) load;
    decltype(&exif_data_unref) release;
    decltype(&exif_content_get_entry) entry;
    decltype(&exif_data_get_byte_order) byteOrder;
    decltype(&exif_get_short) getShort;
};

const Libexif& LoadLibexif() {
    static const Libexif functions = [] {
        const LoadedLibrary library(QUILTOR_EXIF_SONAME, "Cannot load the EXIF reader");
        return Libexif{
            .load = library.Get<decltype(&exif_data_new_from_data)>("exif_data_new_from_data"),
            .release = library.Get<decltype(&exif_data_unref)>("exif_data_unref"),
            .entry = library.Get<decltype(&exif_content_get_entry)>("exif_content_get_entry"),
            .byteOrder =
                library.Get<decltype(&exif_data_get_byte_order)>("exif_data_get_byte_order"),
            .getShort = library.Get<decltype(&exif_get_short)>("exif_get_short")};
    }();
    return functions;
}

} // namespace

int ExifOrientation(std::span<const std::byte> exif) {
    const Libexif& libexif = LoadLibexif();
    const std::unique_ptr<ExifData, decltype(libexif.release)> data(
        libexif.load(reinterpret_cast<const unsigned char*>(exif.data()),
                     static_cast<unsigned int>(exif.size())),
        libexif.release);
    if (!data) {
        return 1;
    }
    ExifEntry* entry = libexif.entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 ||
        entry->size < 2) {
        return 1;
    }
    const int orientation = libexif.getShort(entry->data, libexif.byteOrder(data.get()));
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

} // namespace quiltor::formats
