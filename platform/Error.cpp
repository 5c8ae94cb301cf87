#include "platform/Error.h"

#include "platform/Messages.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace quiltor {

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    // Compared as an unsigned byte: the first byte of a UTF-8 sequence is above 127, so a
    // message ending in any non-ASCII character gains the stop just as a letter would.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text += '.';
    }
    return text;
}

std::string Error::Reason() const {
    if (!reason_.empty()) {
        return reason_;
    }
    return systemCode_ != 0 ? std::strerror(systemCode_) : "";
}

std::string FailureMessage(std::exception_ptr failure, SystemReason reason) {
    try {
        std::rethrow_exception(failure);
    } catch (const Error& error) {
        if (reason == SystemReason::Added && !error.ToldInFull().empty()) {
            return error.ToldInFull();
        }
        std::string message(error.message());
        if (const std::string why = error.Reason(); reason == SystemReason::Added && !why.empty()) {
            message.append(" (").append(why).append(")");
        }
        return message;
    } catch (const std::bad_alloc&) {
        return messages::SystemError(ENOMEM, std::strerror(ENOMEM));
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return std::string(messages::kUnknownFailure);
    }
}

} // namespace quiltor
