#pragma once

#include <libimagequant.h>

namespace quiltor::conversion {

// libimagequant's functions the quantizer calls, from the library loaded the first time colours
// are brought down: with its OpenMP runtime it would otherwise add to the start-up of every run.
struct Imagequant {
    decltype(&liq_attr_create) attrCreate;
    decltype(&liq_attr_destroy) attrDestroy;
    decltype(&liq_set_max_colors) setMaxColors;
    decltype(&liq_image_create_rgba) imageCreateRgba;
    decltype(&liq_image_destroy) imageDestroy;
    decltype(&liq_image_quantize) imageQuantize;
    decltype(&liq_result_destroy) resultDestroy;
    decltype(&liq_set_dithering_level) setDitheringLevel;
    decltype(&liq_write_remapped_image) writeRemappedImage;
    decltype(&liq_get_palette) getPalette;
};

// The library's functions, loaded once. Raises "Cannot load the colour quantizer" with the
// loader's reason when the library is missing or broken, and tries again the next time.
const Imagequant& LoadImagequant();

} // namespace quiltor::conversion
