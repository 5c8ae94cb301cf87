// The page as a draft message: its headers and parts as a mail program reads them, every line
// short, the subject unable to end its header; and quiltor-convert --eml, whose page is the one
// it writes without --eml.
#include "conversion/EmailDraft.h"

#include "tests/support/ConverterTest.h"
#include "tests/support/PictureEncoders.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace quiltor {
namespace {

using conversion::DraftHeaders;
using conversion::EmailDraft;

std::vector<std::string> Lines(const std::string& message) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < message.size();) {
        const std::size_t end = message.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "a last line without CR LF";
        lines.push_back(message.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Each step in its turn: the operands of + are evaluated in any order.
std::string Draft(const DraftHeaders& headers, const std::string& page) {
    EmailDraft draft(headers);
    std::string message = draft.Head();
    message += draft.Encode(page);
    message += draft.Finish();
    return message;
}

TEST(EmailDraft, HeadersAndPartsAsAMailProgramReadsThem) {
    const std::string message =
        Draft({.subject = "logo.png", .plainText = "foob", .date = 0}, "<p>Man</p>");
    const std::vector<std::string> expected = {
        "MIME-Version: 1.0",
        "Date: Thu, 01 Jan 1970 00:00:00 +0000",
        "Subject: logo.png",
        "X-Unsent: 1",
        "Content-Type: multipart/alternative; boundary=\"=_quiltor_alternative\"",
        "",
        "--=_quiltor_alternative",
        "Content-Type: text/plain; charset=utf-8",
        "Content-Transfer-Encoding: base64",
        "",
        "Zm9vYg==",
        "--=_quiltor_alternative",
        "Content-Type: text/html; charset=utf-8",
        "Content-Transfer-Encoding: base64",
        "",
        "PHA+TWFuPC9wPg==",
        "--=_quiltor_alternative--",
    };
    EXPECT_EQ(Lines(message), expected);
    EXPECT_EQ(conversion::MessageDate(1797576900), "Fri, 18 Dec 2026 06:55:00 +0000");
}

TEST(EmailDraft, APageInAnyPiecesGivesTheSameLinesOfAtMost76) {
    std::string page;
    for (int i = 0; i < 5000; ++i) {
        page += static_cast<char>(i * 7 % 256);
    }
    const DraftHeaders headers{.subject = "s", .plainText = "p", .date = 0};
    const std::string whole = Draft(headers, page);
    for (const std::size_t piece : {1u, 56u, 57u, 58u, 1000u}) {
        EmailDraft draft(headers);
        std::string pieced = draft.Head();
        for (std::size_t at = 0; at < page.size(); at += piece) {
            pieced += draft.Encode(std::string_view(page).substr(at, piece));
        }
        pieced += draft.Finish();
        EXPECT_EQ(pieced, whole) << piece;
    }
    for (const std::string& line : Lines(whole)) {
        EXPECT_LE(line.size(), 76u) << line;
    }
}

TEST(EmailDraft, ASubjectIsPlainOrInEncodedWordsThatNothingEnds) {
    const std::pair<std::string, std::string> cases[] = {
        {"logo.png", "logo.png"},
        {"Caf\xC3\xA9.png", "=?UTF-8?B?Q2Fmw6kucG5n?="},
        // A line break cannot start another header.
        {"a\r\nBcc: someone@example.org", "=?UTF-8?B?YQ0KQmNjOiBzb21lb25lQGV4YW1wbGUub3Jn?="},
        // Text that looks encoded is encoded, so that it stays as it is.
        {"=?UTF-8?B?QQ==?=", "=?UTF-8?B?PT9VVEYtOD9CP1FRPT0/PQ==?="},
    };
    for (const auto& [subject, header] : cases) {
        EXPECT_EQ(conversion::SubjectHeader(subject), header) << subject;
    }
    // A long one goes on folded lines, no character cut in two.
    std::string longSubject;
    for (int i = 0; i < 40; ++i) {
        longSubject += "\xC3\xA9 ";
    }
    const std::string header = "Subject: " + conversion::SubjectHeader(longSubject);
    std::istringstream lines(header);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 78u + 1) << line; // and its CR
    }
    EXPECT_NE(header.find("\r\n =?UTF-8?B?"), std::string::npos);

    // Bytes that are no UTF-8, as a name on disk may hold, become U+FFFD (EF BF BD), the words
    // full; a subject past 250 characters is cut with an ellipsis, however long it was.
    EXPECT_EQ(conversion::SubjectHeader("a\xFF\xC3"
                                        "b"),
              "=?UTF-8?B?Ye+/ve+/vWI=?=");
    const std::string huge(100'000, '\x80');
    const std::string cut = conversion::SubjectHeader(huge);
    EXPECT_LT(cut.size(), 1400u); // where the bytes as they were made 1.9 MB
    // 249 replacement characters and the ellipsis, 3 bytes each, in words of 42 bytes.
    EXPECT_EQ(std::count(cut.begin(), cut.end(), '?'), 4 * static_cast<long>((250 * 3 + 41) / 42));
}

class EmailDraftConverter : public test::ConverterTest {};

TEST_F(EmailDraftConverter, EmlWritesTheDraftOfThePageItWouldWrite) {
    test::PngPicture png{.width = 5, .height = 3};
    for (int i = 0; i < 15 * 3; ++i) {
        png.samples.push_back(static_cast<std::uint16_t>(i * 37 % 256));
    }
    const std::string picture = Write("logo.png", png.Encode());
    ASSERT_EQ(Run({"--email", "--eml", "--subject", "Our logo", picture}), 0) << Errors();
    const std::string message = Read((dir_ / "logo.eml").string());
    ASSERT_EQ(Run({"--email", "-o", (dir_ / "page.html").string(), picture}), 0);
    const std::string page = Read((dir_ / "page.html").string());
    // Its headers, its plain part the alternative text, its HTML part the page.
    const std::string expected = Draft({.subject = "Our logo", .plainText = "logo.png"}, page);
    const auto date = [](std::string text) {
        const std::size_t at = text.find("Date: ");
        return text.erase(at, text.find("\r\n", at) - at);
    };
    EXPECT_EQ(date(message), date(expected));
    // To standard output with -o -, or any name.
    ASSERT_EQ(Run({"--eml", "--alt", "A logo", "-o", (dir_ / "draft").string(), picture}), 0);
    EXPECT_NE(Read((dir_ / "draft").string()).find("\r\n\r\nQSBsb2dv\r\n"), std::string::npos);
}

TEST(EmailDraftArguments, SubjectGoesWithEmlAndEmlWithThePageForToday) {
    const auto refusal = [](std::vector<const char*> argv) {
        argv.insert(argv.begin(), "quiltor-convert");
        return cli::ParseArguments(argv).error;
    };
    EXPECT_EQ(refusal({"--subject", "x", "a.png"}), "--subject goes with --eml");
    EXPECT_EQ(refusal({"--eml=yes", "a.png"}), "--eml takes no value");
    EXPECT_NE(refusal({"--classic", "--eml", "a.png"}).find("--eml and --subject shape"),
              std::string::npos);
    EXPECT_EQ(cli::DefaultOutputPath("pictures/logo.png", true), "pictures/logo.eml");
}

} // namespace
} // namespace quiltor
