/*
 * Stores formatted text as paragraphs whose spans refer to formats by index. FormatIndex gives
 * equal formats one index, AppendText extends or adds spans, and Runs turns them back into
 * separate pieces of text with their formats.
 */
#include "rtf/RichText.h"

#include <functional>

namespace quiltor {

std::size_t RichDocument::FormatHash::operator()(const RichFormat& format) const {
    // The family is left out of the hash: formats that differ only there share a bucket and are
    // told apart by ==.
    std::size_t hash = std::hash<std::string>()(format.font);
    const auto mix = [&hash](std::size_t value) {
        hash ^= value + 0x9E3779B97F4A7C15u + (hash << 6) + (hash >> 2);
    };
    mix(static_cast<std::size_t>(format.bold) | static_cast<std::size_t>(format.italic) << 1 |
        static_cast<std::size_t>(format.underline) << 2 |
        static_cast<std::size_t>(format.strike) << 3);
    mix(static_cast<std::size_t>(format.halfPoints));
    // Adding 1 keeps black (0) apart from no colour.
    mix(format.colour ? *format.colour + 1u : 0u);
    mix(format.highlight ? *format.highlight + 1u : 0u);
    return hash;
}

void RichDocument::AddParagraph(const ParagraphLayout& layout) {
    paragraphs_.emplace_back();
    SetLastParagraphLayout(layout);
}

void RichDocument::SetLastParagraphLayout(const ParagraphLayout& layout) {
    // Assigns only the layout part, so text and spans stay. There must be a paragraph already.
    static_cast<ParagraphLayout&>(paragraphs_.back()) = layout;
}

void RichDocument::AppendText(std::string_view text, std::uint32_t format) {
    if (text.empty()) {
        return;
    }
    if (paragraphs_.empty()) {
        paragraphs_.emplace_back();
    }
    RichParagraph& paragraph = paragraphs_.back();
    paragraph.text.append(text);
    const auto end = static_cast<std::uint32_t>(paragraph.text.size());
    // "ab" and "c" in format 0, then "d" in format 1, give the spans {3, 0} and {4, 1}.
    if (!paragraph.spans.empty() && paragraph.spans.back().format == format) {
        paragraph.spans.back().end = end;
    } else {
        paragraph.spans.push_back({end, format});
    }
}

std::uint32_t RichDocument::FormatIndex(const RichFormat& format) {
    // The index offered is the place push_back fills next, so the map and formats_ must grow
    // together.
    const auto [found, added] =
        formatIndex_.try_emplace(format, static_cast<std::uint32_t>(formats_.size()));
    if (added) {
        formats_.push_back(format);
    }
    return found->second;
}

std::vector<RichRun> RichDocument::Runs(std::size_t paragraph) const {
    const RichParagraph& p = paragraphs_[paragraph];
    std::vector<RichRun> runs;
    runs.reserve(p.spans.size());
    std::uint32_t start = 0;
    for (const RichSpan& span : p.spans) {
        runs.push_back({p.text.substr(start, span.end - start), formats_[span.format]});
        start = span.end;
    }
    return runs;
}

bool RichDocument::operator==(const RichDocument& other) const {
    if (paragraphs_.size() != other.paragraphs_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < paragraphs_.size(); ++i) {
        const ParagraphLayout& a = paragraphs_[i];
        const ParagraphLayout& b = other.paragraphs_[i];
        // Runs are compared instead of spans because the same format can have different indices in
        // two documents, depending on which was added first.
        if (!(a == b) || Runs(i) != other.Runs(i)) {
            return false;
        }
    }
    return true;
}

} // namespace quiltor
