#pragma once

#include "platform/Error.h"

#include <functional>
#include <string>

namespace quiltor::test {

// The message of the quiltor::Error an action raises; empty when it raises none.
inline std::string Refusal(const std::function<void()>& action) {
    try {
        action();
        return "";
    } catch (const Error& error) {
        return std::string(error.message());
    }
}

} // namespace quiltor::test
