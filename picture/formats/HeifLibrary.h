/*
 * Gives the AVIF and HEIC code its calls into libheif through a table of function pointers, so
 * that the library is needed only once such a picture is read. Constructing the table opens the
 * library, fills the pointers and initialises libheif, in that order. Callers reach the one table
 * through the accessor at the end and call its members under libheif's own names.
 */
#pragma once

#include "platform/LoadedLibrary.h"

#include <cstdint>
#include <libheif/heif.h>

namespace quiltor::formats {

// libheif's functions the AVIF and HEIC reader calls, from the library loaded the first time
// such a picture is read.
struct Libheif final : LoadedLibrary {
    Libheif() : LoadedLibrary(QUILTOR_HEIF_SONAME, "Cannot load the AVIF and HEIC reader") {
        // Members are initialised before a constructor's body runs, so the pointer called here is
        // already set.
        heif_init(nullptr);
    }

    QUILTOR_LOADED_FUNCTION(heif_init);
    QUILTOR_LOADED_FUNCTION(heif_context_alloc);
    QUILTOR_LOADED_FUNCTION(heif_context_free);
    QUILTOR_LOADED_FUNCTION(heif_context_read_from_reader);
    // Set before decoding, from the stored size: for a longest side of 4000, HeifPicture passes
    // (4000 / 128 + 2) * 128 + 1 = 4225.
    QUILTOR_LOADED_FUNCTION(heif_context_set_maximum_image_size_limit);
    QUILTOR_LOADED_FUNCTION(heif_context_get_primary_image_handle);
    QUILTOR_LOADED_FUNCTION(heif_register_decoder);
    QUILTOR_LOADED_FUNCTION(heif_image_handle_release);
    QUILTOR_LOADED_FUNCTION(heif_image_handle_get_width);
    QUILTOR_LOADED_FUNCTION(heif_image_handle_get_height);
    // The size stored before rotation and cropping, where heif_image_handle_get_width gives it
    // after them.
    QUILTOR_LOADED_FUNCTION(heif_image_handle_get_ispe_width);
    QUILTOR_LOADED_FUNCTION(heif_image_handle_get_ispe_height);
    QUILTOR_LOADED_FUNCTION(heif_image_handle_has_alpha_channel);
    QUILTOR_LOADED_FUNCTION(heif_image_handle_is_premultiplied_alpha);
    // As numbers: a file may name what the enumerations do not hold.
    QUILTOR_LOADED_FUNCTION_AS(heif_image_handle_get_color_profile_type,
                               std::uint32_t (*)(const heif_image_handle*));
    QUILTOR_LOADED_FUNCTION(heif_image_handle_get_raw_color_profile_size);
    QUILTOR_LOADED_FUNCTION(heif_image_handle_get_raw_color_profile);
    // Hands the caller a description to free with heif_nclx_color_profile_free.
    QUILTOR_LOADED_FUNCTION(heif_image_handle_get_nclx_color_profile);
    QUILTOR_LOADED_FUNCTION(heif_nclx_color_profile_free);
    QUILTOR_LOADED_FUNCTION(heif_nclx_color_profile_alloc);
    QUILTOR_LOADED_FUNCTION(heif_nclx_color_profile_set_color_primaries);
    QUILTOR_LOADED_FUNCTION(heif_nclx_color_profile_set_transfer_characteristics);
    QUILTOR_LOADED_FUNCTION(heif_nclx_color_profile_set_matrix_coefficients);
    QUILTOR_LOADED_FUNCTION(heif_image_set_nclx_color_profile);
    QUILTOR_LOADED_FUNCTION(heif_decoding_options_alloc);
    QUILTOR_LOADED_FUNCTION(heif_decoding_options_free);
    QUILTOR_LOADED_FUNCTION(heif_decode_image);
    QUILTOR_LOADED_FUNCTION(heif_image_release);
    QUILTOR_LOADED_FUNCTION(heif_image_create);
    QUILTOR_LOADED_FUNCTION(heif_image_add_plane);
    QUILTOR_LOADED_FUNCTION(heif_image_get_plane);
    // The plane belongs to its image, so it may be read only until heif_image_release.
    QUILTOR_LOADED_FUNCTION(heif_image_get_plane_readonly);
    QUILTOR_LOADED_FUNCTION(heif_image_get_width);
    QUILTOR_LOADED_FUNCTION(heif_image_get_height);
    QUILTOR_LOADED_FUNCTION_AS(heif_image_get_colorspace, std::uint32_t (*)(const heif_image*));
    QUILTOR_LOADED_FUNCTION_AS(heif_image_get_chroma_format, std::uint32_t (*)(const heif_image*));
    // The bits a sample uses, not those it is stored in: 10 for a 10-bit sample held in 16.
    QUILTOR_LOADED_FUNCTION(heif_image_get_bits_per_pixel_range);
    QUILTOR_LOADED_FUNCTION(heif_image_has_channel);
    QUILTOR_LOADED_FUNCTION(heif_image_get_nclx_color_profile);
};

// Use this instead of constructing a Libheif, which would run heif_init again.
inline const Libheif& LoadedHeif() {
    return LoadedOnce<Libheif>();
}

} // namespace quiltor::formats
