#pragma once

#include <QImage>
#include <string_view>

// Icons are read by Qt's reader, in a library of their own: the window links it, the converter
// loads it at run time only when it meets an icon, and so starts without Qt.
namespace quiltor {

// The first image of an icon file's bytes; "Icon image is not valid" when there is none.
QImage ReadIcon(std::string_view bytes);

} // namespace quiltor

// For loading at run time: whether bytes hold an icon, and its size. 1 for an icon, 0 for none.
extern "C" int quiltor_icon_size(const char* bytes, std::size_t size, int* width, int* height);
