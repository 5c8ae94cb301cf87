#pragma once

#include <libheif/heif.h>
#include <span>
#include <string_view>

namespace quiltor::formats {

// The name libheif is told to decode a HEIC's HEVC with, once HevcDecoder is registered.
inline constexpr const char* kHevcDecoderName = "quiltor-libde265";

// The HEVC decoder a HEIC's pictures are decoded with, registered with one libheif context at a
// time: libde265, as libheif's own plugin drives it, but for two things. The memory for the
// pictures it decodes is handed to it black, so that what a damaged stream leaves undecoded shows
// black rather than what the memory held before; and a stream that libde265 finds damaged is
// refused, which libheif's plugin, reading none of libde265's warnings, never does.
const heif_decoder_plugin& HevcDecoder();

// The reasons its refusals give, which libheif passes on within its own words.
std::span<const std::string_view> HevcDecoderReasons();

} // namespace quiltor::formats
