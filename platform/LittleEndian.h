#pragma once

// Little-endian numbers in file formats, read from bytes and appended to strings. Every reader
// and writer of bitmaps and metafiles in the project, tests and benchmarks included, uses these.
#include <cstddef>
#include <cstdint>
#include <string>

namespace quiltor::le {

inline std::uint16_t U16(const std::byte* p) {
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(p[0]) |
                                      std::to_integer<unsigned>(p[1]) << 8);
}
inline std::uint32_t U32(const std::byte* p) {
    return static_cast<std::uint32_t>(U16(p)) | static_cast<std::uint32_t>(U16(p + 2)) << 16;
}
inline std::int16_t I16(const std::byte* p) {
    return static_cast<std::int16_t>(U16(p));
}
inline std::int32_t I32(const std::byte* p) {
    return static_cast<std::int32_t>(U32(p));
}

inline void AppendU16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
inline void AppendU32(std::string& out, std::uint32_t v) {
    AppendU16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    AppendU16(out, static_cast<std::uint16_t>(v >> 16));
}

} // namespace quiltor::le
