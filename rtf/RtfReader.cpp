/*
 * Reads a whole RTF text in one pass, handing each token to the builder as soon as it is cut.
 */
#include "rtf/RichText.h"
#include "rtf/RtfBuilder.h"
#include "rtf/RtfKeywords.h"
#include "rtf/RtfTokenizer.h"

namespace quiltor {

// Compares just the first five bytes, so a blank or byte order mark in front makes this false.
bool IsRtf(std::string_view bytes) {
    return bytes.starts_with("{\\rtf");
}

RichDocument ReadRtf(std::string_view rtf) {
    RtfTokenizer tokenizer(rtf);
    RtfBuilder builder;
    RtfToken token;
    while (tokenizer.Next(token)) {
        using Kind = RtfToken::Kind;
        // Braces come before the depth check, because a builder that is skipping a deep group must
        // still count them to find its end.
        if (token.kind == Kind::GroupStart) {
            builder.OpenGroup();
        } else if (token.kind == Kind::GroupEnd) {
            builder.CloseGroup();
        } else if (builder.SkippingDeepGroup()) {
            continue;
        } else if (token.kind == Kind::Word) {
            ApplyRtfWord(builder, token.text, token.hasParameter, token.parameter);
        } else if (token.kind == Kind::Symbol) {
            ApplyRtfSymbol(builder, token.symbol);
        } else if (token.kind == Kind::HexByte) {
            builder.AppendByte(token.byte);
        } else if (token.kind == Kind::Text) {
            builder.AppendBytes(token.text);
        }
        // Binary data (\binN) is skipped even where it would be shown.
    }
    return builder.Finish();
}

} // namespace quiltor
