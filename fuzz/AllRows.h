#pragma once

// Every row of a picture the fuzz targets open, so that the sanitizers see any bad buffer; or,
// when it is refused, the message it is refused with.
#include "platform/Colour.h"
#include "platform/Error.h"

#include <string>
#include <vector>

namespace quiltor::fuzz {

// open() returns the picture: anything with Width(), Height() and ReadRow(y, row).
template <typename Open> std::vector<Colour> AllRows(Open open, std::string& refusal) {
    std::vector<Colour> all;
    try {
        auto picture = open();
        std::vector<Colour> row(static_cast<std::size_t>(picture.Width()));
        for (int y = 0; y < picture.Height(); ++y) {
            picture.ReadRow(y, row);
            all.insert(all.end(), row.begin(), row.end());
        }
    } catch (const Error& error) {
        refusal = std::string(error.message());
    }
    return all;
}

} // namespace quiltor::fuzz
