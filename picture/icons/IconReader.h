#pragma once

#include <QImage>
#include <string_view>

// Icons are read by Qt's reader, in a library of their own: the window links it, the converter
// loads it at run time only when it meets an icon, and so starts without Qt.
namespace quiltor {

// The first image of an icon file's bytes; "Icon image is not valid" when there is none.
QImage ReadIcon(std::string_view bytes);

} // namespace quiltor
