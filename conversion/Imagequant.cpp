/*
 * Looks up libimagequant's functions by name at run time and hands out one table of them, filled
 * on the first call of LoadImagequant and shared by later ones.
 */
#include "conversion/Imagequant.h"

#include "platform/LoadedLibrary.h"
#include "platform/Messages.h"

namespace quiltor::conversion {

namespace {

Imagequant Load() {
    const LoadedLibrary library(QUILTOR_IMAGEQUANT_SONAME, messages::kQuantizerNotLoaded);
    // decltype takes only each function's type from the library's header, so these lines need no
    // symbol at link time. The compiler cannot check the quoted name against that type: the two
    // must be kept the same by hand.
    return {
        .attrCreate = library.Get<decltype(&liq_attr_create)>("liq_attr_create"),
        .attrDestroy = library.Get<decltype(&liq_attr_destroy)>("liq_attr_destroy"),
        .setMaxColors = library.Get<decltype(&liq_set_max_colors)>("liq_set_max_colors"),
        .imageCreateRgba = library.Get<decltype(&liq_image_create_rgba)>("liq_image_create_rgba"),
        .imageDestroy = library.Get<decltype(&liq_image_destroy)>("liq_image_destroy"),
        .imageQuantize = library.Get<decltype(&liq_image_quantize)>("liq_image_quantize"),
        .resultDestroy = library.Get<decltype(&liq_result_destroy)>("liq_result_destroy"),
        .setDitheringLevel =
            library.Get<decltype(&liq_set_dithering_level)>("liq_set_dithering_level"),
        .writeRemappedImage =
            library.Get<decltype(&liq_write_remapped_image)>("liq_write_remapped_image"),
        .getPalette = library.Get<decltype(&liq_get_palette)>("liq_get_palette"),
    };
}

} // namespace

const Imagequant& LoadImagequant() {
    // Initialised once even when threads call together; if Load throws, the next call tries again.
    static const Imagequant functions = Load();
    return functions;
}

} // namespace quiltor::conversion
