/*
 * Maps RTF character sets to code pages and turns text in those code pages into UTF-8.
 * CodePageDecoders creates a decoder when a code page is first asked for and keeps it, so a lead
 * byte held in pending_ survives between calls to Decode. A decoder without an iconv handle goes
 * through the windows-1252 table instead.
 */
#include "rtf/CodePages.h"

#include "platform/Windows1252.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <utility>

namespace quiltor {

namespace {

// RTF's \fcharset numbers and the code pages they name.
constexpr std::pair<int, int> kCharsetCodePages[] = {
    {77, 10000}, {128, 932},  {129, 949},  {134, 936},  {136, 950},
    {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256},
    {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}, {254, 437},
};

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

} // namespace

int CharsetCodePage(int charset) {
    const auto* found =
        std::find_if(std::begin(kCharsetCodePages), std::end(kCharsetCodePages),
                     [charset](const auto& entry) { return entry.first == charset; });
    // 204 gives 1251; a number not in the table gives 0, which leaves the choice to the caller.
    return found == std::end(kCharsetCodePages) ? 0 : found->second;
}

CodePageDecoder::CodePageDecoder(int codePage) : handle_(nullptr) {
    if (codePage == 1252 || codePage <= 0) {
        return;
    }
    const std::string name = codePage == 10000 ? "MACINTOSH" : "CP" + std::to_string(codePage);
    const iconv_t converter = ::iconv_open("UTF-32LE", name.c_str());
    // When iconv_open fails, handle_ stays null, which is what sends Decode down the windows-1252
    // path.
    if (converter != kNoConverter) {
        handle_ = converter;
    }
}

CodePageDecoder::~CodePageDecoder() {
    if (handle_ != nullptr) {
        ::iconv_close(static_cast<iconv_t>(handle_));
    }
}

void CodePageDecoder::Decode(std::string_view bytes, std::string& out) {
    if (handle_ == nullptr) {
        for (const char byte : bytes) {
            AppendUtf8(FromWindows1252(static_cast<unsigned char>(byte)), out);
        }
        return;
    }
    for (const char byte : bytes) {
        DecodeByte(static_cast<unsigned char>(byte), out);
    }
}

void CodePageDecoder::DecodeByte(unsigned char byte, std::string& out) {
    // Each call converts the pending bytes afresh from a reset converter. In code page 932, 0x82
    // alone ends in EINVAL and stays; with 0xA0 after it the two give U+3042 and pending_ is
    // emptied.
    pending_[pendingSize_++] = static_cast<char>(byte);
    char32_t c = 0;
    char* in = pending_.data();
    std::size_t inLeft = pendingSize_;
    char* result = reinterpret_cast<char*>(&c);
    std::size_t resultLeft = sizeof c;
    const auto converter = static_cast<iconv_t>(handle_);
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    errno = 0;
    const std::size_t done = ::iconv(converter, &in, &inLeft, &result, &resultLeft);
    const int failure = done == static_cast<std::size_t>(-1) ? errno : 0;
    if (failure == 0 && resultLeft != 0) {
        // Taken but held back: some code pages (1258) wait for a mark that may combine with a
        // letter. Nothing follows within one byte, so the letter is let out.
        ::iconv(converter, nullptr, nullptr, &result, &resultLeft);
    }
    // resultLeft is 0 only when a whole four-byte code point was written to c.
    if (failure == 0 && resultLeft == 0) {
        AppendUtf8(c, out);
        pendingSize_ = 0;
    } else if (failure == EINVAL && pendingSize_ < pending_.size()) {
        return; // the first byte of a pair: wait for the second
    } else {
        // Bytes that form no character are dropped together for a single U+FFFD, so decoding
        // starts clean at the next byte.
        AppendUtf8(0xFFFD, out);
        pendingSize_ = 0;
    }
}

CodePageDecoder& CodePageDecoders::For(int codePage) {
    // The first request for a code page leaves an empty pointer here, filled just below.
    std::unique_ptr<CodePageDecoder>& decoder = decoders_[codePage];
    if (!decoder) {
        decoder = std::make_unique<CodePageDecoder>(codePage);
    }
    return *decoder;
}

void CodePageDecoders::ForgetPendingBytes() {
    for (auto& [codePage, decoder] : decoders_) {
        decoder->Forget();
    }
}

} // namespace quiltor
