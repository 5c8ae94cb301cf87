#pragma once

#include "platform/LoadedLibrary.h"
#include "platform/Messages.h"

#include <libimagequant.h>

namespace quiltor::conversion {

// libimagequant's functions the quantizer calls, from the library loaded the first time colours
// are brought down: with its OpenMP runtime it would otherwise add to the start-up of every run.
// "Cannot load the colour quantizer" with the loader's reason when it is missing or broken.
struct Imagequant final : LoadedLibrary {
    Imagequant() : LoadedLibrary(QUILTOR_IMAGEQUANT_SONAME, messages::kQuantizerNotLoaded) {}

    QUILTOR_LOADED_FUNCTION(liq_attr_create);
    QUILTOR_LOADED_FUNCTION(liq_attr_destroy);
    QUILTOR_LOADED_FUNCTION(liq_set_max_colors);
    QUILTOR_LOADED_FUNCTION(liq_image_create_rgba);
    QUILTOR_LOADED_FUNCTION(liq_image_destroy);
    QUILTOR_LOADED_FUNCTION(liq_image_quantize);
    QUILTOR_LOADED_FUNCTION(liq_result_destroy);
    QUILTOR_LOADED_FUNCTION(liq_set_dithering_level);
    QUILTOR_LOADED_FUNCTION(liq_write_remapped_image);
    QUILTOR_LOADED_FUNCTION(liq_get_palette);
};

inline const Imagequant& LoadImagequant() {
    return LoadedOnce<Imagequant>();
}

} // namespace quiltor::conversion
