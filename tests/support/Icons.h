#pragma once

#include "platform/LittleEndian.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <string>

namespace quiltor::test {

// An icon file holding image, as Qt writes one.
inline std::string IconFile(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "ICO");
    return bytes.toStdString();
}

// An icon file of one 16 x 16 image stored as PNG bytes, whatever those bytes are.
inline std::string IconFileWithPng(const QByteArray& png) {
    constexpr std::uint32_t kDirectoryEnd = 6 + 16; // the header and one entry
    std::string icon;
    for (const std::uint16_t field : {0, 1, 1}) { // reserved, type icon, one image
        le::AppendU16(icon, field);
    }
    icon += std::string("\x10\x10\0\0", 4); // 16 x 16, no palette, reserved
    le::AppendU16(icon, 1);                 // planes
    le::AppendU16(icon, 32);                // bits per pixel
    le::AppendU32(icon, static_cast<std::uint32_t>(png.size()));
    le::AppendU32(icon, kDirectoryEnd);
    return icon + png.toStdString();
}

} // namespace quiltor::test
