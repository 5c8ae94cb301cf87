#include "conversion/EmailDraft.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

namespace quiltor::conversion {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// Never in base64, whose alphabet has no "_": no part's line can be taken for it.
constexpr std::string_view kBoundary = "=_quiltor_alternative";
// The bytes of one line of base64: 76 characters.
constexpr std::size_t kLineBytes = 57;
// The most bytes of subject in one encoded word: 56 characters of base64, 68 with its frame,
// 77 after "Subject: ".
constexpr std::size_t kWordBytes = 42;
constexpr std::size_t kLongestPlainSubject = 78 - std::string_view("Subject: ").size();
// The most characters of a subject: mail programs show no more, and a name of a megabyte would
// make a header of one.
constexpr std::size_t kLongestSubject = 250;

std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t left = std::min<std::size_t>(3, bytes.size() - at);
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            group = group << 8 | (i < left ? static_cast<unsigned char>(bytes[at + i]) : 0u);
        }
        for (std::size_t i = 0; i < 4; ++i) {
            out += i <= left ? kDigits[group >> (18 - 6 * i) & 0x3F] : '=';
        }
    }
    return out;
}

// The bytes as lines of base64, each ended.
std::string Base64Lines(std::string_view bytes) {
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += kLineBytes) {
        out += Base64(bytes.substr(at, kLineBytes));
        out += kLineEnd;
    }
    return out;
}

std::string PartHead(std::string_view type) {
    std::string head = "--" + std::string(kBoundary) + std::string(kLineEnd);
    head += "Content-Type: " + std::string(type) + "; charset=utf-8" + std::string(kLineEnd);
    head += "Content-Transfer-Encoding: base64" + std::string(kLineEnd) + std::string(kLineEnd);
    return head;
}

bool IsPlainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Where a piece of at most kWordBytes from at ends without cutting a UTF-8 character.
std::size_t WordEnd(std::string_view text, std::size_t at) {
    std::size_t end = std::min(text.size(), at + kWordBytes);
    while (end < text.size() && end > at + 1 &&
           (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return end;
}

// The length of the UTF-8 character at the start of text, 0 where it is not one.
std::size_t CharacterLength(std::string_view text) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned first = byte(0);
    const std::size_t length = first < 0x80                    ? 1
                               : first >= 0xC2 && first < 0xE0 ? 2
                               : first >= 0xE0 && first < 0xF0 ? 3
                               : first >= 0xF0 && first < 0xF5 ? 4
                                                               : 0;
    if (length == 0 || length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // Not an overlong form, a surrogate, or past U+10FFFF.
    const unsigned second = byte(1 % length);
    if ((first == 0xE0 && second < 0xA0) || (first == 0xED && second >= 0xA0) ||
        (first == 0xF0 && second < 0x90) || (first == 0xF4 && second >= 0x90)) {
        return 0;
    }
    return length;
}

// The subject as a mail program can show it: bytes that are no UTF-8 each the replacement
// character, and no more than kLongestSubject characters, the last an ellipsis where more were.
std::string ShownSubject(std::string_view subject) {
    std::string shown;
    std::size_t characters = 0;
    for (std::size_t at = 0; at < subject.size(); ++characters) {
        if (characters == kLongestSubject - 1 && at < subject.size()) {
            shown += "\u2026"; // …
            break;
        }
        const std::size_t length = CharacterLength(subject.substr(at));
        shown += length == 0 ? "\uFFFD" : subject.substr(at, length);
        at += length == 0 ? 1 : length;
    }
    return shown;
}

} // namespace

std::string MessageDate(std::time_t date) {
    static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed",
                                                         "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc{};
    gmtime_r(&date, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000",
                  kDays[static_cast<std::size_t>(utc.tm_wday)], utc.tm_mday,
                  kMonths[static_cast<std::size_t>(utc.tm_mon)], utc.tm_year + 1900, utc.tm_hour,
                  utc.tm_min, utc.tm_sec);
    return text;
}

std::string SubjectHeader(std::string_view given) {
    const std::string shown = ShownSubject(given);
    const std::string_view subject = shown;
    if (IsPlainAscii(subject) && subject.size() <= kLongestPlainSubject &&
        subject.find("=?") == std::string_view::npos) {
        return std::string(subject);
    }
    std::string header;
    for (std::size_t at = 0; at < subject.size();) {
        const std::size_t end = WordEnd(subject, at);
        if (!header.empty()) {
            header += std::string(kLineEnd) + " ";
        }
        header += "=?UTF-8?B?" + Base64(subject.substr(at, end - at)) + "?=";
        at = end;
    }
    return header;
}

std::string EmailDraft::Head() const {
    const std::string end(kLineEnd);
    std::string head = "MIME-Version: 1.0" + end;
    head += "Date: " + MessageDate(headers_.date) + end;
    head += "Subject: " + SubjectHeader(headers_.subject) + end;
    head += "X-Unsent: 1" + end;
    head += "Content-Type: multipart/alternative; boundary=\"" + std::string(kBoundary) + "\"" +
            end + end;
    head += PartHead("text/plain") + Base64Lines(headers_.plainText);
    head += PartHead("text/html");
    return head;
}

std::string EmailDraft::Encode(std::string_view pageBytes) {
    carry_.append(pageBytes);
    const std::size_t whole = carry_.size() / kLineBytes * kLineBytes;
    std::string lines = Base64Lines(std::string_view(carry_).substr(0, whole));
    carry_.erase(0, whole);
    return lines;
}

std::string EmailDraft::Finish() {
    std::string tail = Base64Lines(carry_);
    carry_.clear();
    tail += "--" + std::string(kBoundary) + "--" + std::string(kLineEnd);
    return tail;
}

} // namespace quiltor::conversion
