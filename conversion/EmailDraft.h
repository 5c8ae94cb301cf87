#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace quiltor::conversion {

// What a draft message says besides its page: the subject, the plain text shown by a mail
// program that shows no HTML (the page's alternative text), and the time it was made.
struct DraftHeaders {
    std::string subject;
    std::string plainText;
    std::time_t date = 0;
};

// A page as a draft message that a mail program opens as a new message, ready to address and
// send (an .eml file): MIME, multipart/alternative, a plain part and the page as its HTML part,
// both UTF-8 in base64, with X-Unsent: 1, which makes Outlook open it as a draft, and neither
// From nor To, which the mail program fills. Lines end in CR LF and are at most 76 characters.
// The page's bytes are encoded as they come, so a page of any size takes no more memory.
class EmailDraft {
public:
    explicit EmailDraft(const DraftHeaders& headers) : headers_(headers) {}

    // The headers, the plain part and the HTML part's headers.
    std::string Head() const;
    // The lines of base64 that the page's bytes so far make whole.
    std::string Encode(std::string_view pageBytes);
    // The page's last line and the message's end.
    std::string Finish();

private:
    DraftHeaders headers_;
    std::string carry_; // page bytes not yet a whole line's
};

// The date as a message header gives it, in UTC: "Fri, 18 Dec 2026 06:55:00 +0000".
std::string MessageDate(std::time_t date);
// The subject header's value: as it is where it is short printable ASCII, else UTF-8 in encoded
// words, one to a folded line, so that no line passes 78 characters and no character of the
// subject can end the header. Bytes that are no UTF-8 become U+FFFD; a subject of more than 250
// characters is cut there, with an ellipsis.
std::string SubjectHeader(std::string_view subject);

} // namespace quiltor::conversion
