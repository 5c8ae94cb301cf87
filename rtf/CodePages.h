#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace quiltor {

// The code page an RTF font's character set stands for; 0 for the document's own.
int CharsetCodePage(int charset);

// Turns the 8-bit text of one code page (single- or double-byte) into UTF-8 through iconv;
// windows-1252 is decoded directly, and stands in for a code page iconv does not know.
class CodePageDecoder {
public:
    explicit CodePageDecoder(int codePage);
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    // Appends the characters that bytes complete; the first byte of a pair waits for the next.
    void Decode(std::string_view bytes, std::string& out);
    // Drops the first byte of a pair still waiting.
    void Forget() { pendingSize_ = 0; }

private:
    void DecodeByte(unsigned char byte, std::string& out);

    void* handle_; // iconv_t, or null for windows-1252
    std::array<char, 4> pending_{};
    std::size_t pendingSize_ = 0;
};

// One decoder per code page for as long as a document is read: switching code pages back and
// forth opens each converter once.
class CodePageDecoders {
public:
    CodePageDecoder& For(int codePage);
    // A change of the document's code page ends any pair a decoder waits to complete.
    void ForgetPendingBytes();

private:
    std::map<int, std::unique_ptr<CodePageDecoder>> decoders_;
};

} // namespace quiltor
