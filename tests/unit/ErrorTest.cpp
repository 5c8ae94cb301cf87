/*
 * Checks that ErrorBoxText adds a full stop just when a message's last byte is above '.' (0x2E),
 * on literal strings and on texts from the messages functions.
 */
#include "platform/Error.h"

#include "platform/Messages.h"

#include <gtest/gtest.h>

namespace quiltor {
namespace {

TEST(ErrorBoxText, AddsAStopAfterCharactersAboveTheFullStop) {
    // '/' is 0x2F, one above the stop, and gains one; '-' is 0x2D and does not. The last byte of
    // "caf\xC3\xA9" must count as 169: as a negative signed char it would gain none. An empty
    // message has no last byte and stays empty.
    const std::pair<std::string, std::string> cases[] = {
        {"Cannot open file quiltor.rtf", "Cannot open file quiltor.rtf."},
        {"Clear current table?", "Clear current table?."},
        {"Code: 5", "Code: 5."},
        {"ends in a colon:", "ends in a colon:."},
        {"ends in a slash/", "ends in a slash/."},
        {"Unknown picture file extension (.GIF)", "Unknown picture file extension (.GIF)"},
        {"Already a sentence.", "Already a sentence."},
        {"Exclaimed!", "Exclaimed!"},
        {"comma,", "comma,"},
        {"hyphen-", "hyphen-"},
        {"trailing blank ", "trailing blank "},
        {"", ""},
        {"caf\xC3\xA9", "caf\xC3\xA9."},
    };
    for (const auto& [message, shown] : cases) {
        // Names the failing message, as the cases share one expectation.
        SCOPED_TRACE(message);
        EXPECT_EQ(ErrorBoxText(message), shown);
    }
}

TEST(ErrorBoxText, FormattedMessagesKeepTheirExactText) {
    EXPECT_EQ(ErrorBoxText(messages::CannotOpenFile("quiltor.rtf")),
              "Cannot open file quiltor.rtf.");
    EXPECT_EQ(ErrorBoxText(messages::UnknownExtension("GIF")),
              "Unknown picture file extension (.GIF)");
    // Only the end of the whole text counts, not the line break within.
    EXPECT_EQ(ErrorBoxText(messages::SystemError(12, "Cannot allocate memory")),
              "Win32 Error.  Code: 12.\nCannot allocate memory.");
}

} // namespace
} // namespace quiltor
