#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quiltor::document {

// Where needle next stands in text, ASCII letters matched without regard to case: forward from
// from, or backward from it (the match ending at or before it), going round the text's ends.
// None when it stands nowhere. Hundreds of megabytes take a fraction of a second.
std::optional<std::size_t> FindText(std::string_view text, std::string_view needle,
                                    std::size_t from, bool forward);

} // namespace quiltor::document
