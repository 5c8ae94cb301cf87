/*
 * Finds a needle in text with a Boyer-Moore-Horspool search over case-folded bytes. Both
 * directions share one search template, the backward one feeding it reversed iterators. FindText
 * clamps the start, searches to one end, then retries over the whole text.
 */
#include "document/TextSearch.h"

#include <algorithm>
#include <functional>
#include <string>

namespace quiltor::document {

namespace {

// Bytes outside A to Z pass unchanged, so UTF-8 multibyte characters match only exactly.
char Folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The searcher's skip table needs characters that compare equal to hash equally, so this must fold
// just as FoldedEqual does.
struct FoldedHash {
    std::size_t operator()(char c) const { return std::hash<char>()(Folded(c)); }
};
struct FoldedEqual {
    bool operator()(char a, char b) const { return Folded(a) == Folded(b); }
};

template <typename Iterator>
Iterator Search(Iterator first, Iterator last, Iterator needleFirst, Iterator needleLast) {
    return std::search(
        first, last,
        std::boyer_moore_horspool_searcher(needleFirst, needleLast, FoldedHash(), FoldedEqual()));
}

// The first match starting in [from, end), or none.
std::optional<std::size_t> Forward(std::string_view text, std::string_view needle,
                                   std::size_t from) {
    const auto found = Search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                              needle.begin(), needle.end());
    if (found == text.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - text.begin());
}

// The last match ending at or before end, or none: a forward search of the text read backwards.
std::optional<std::size_t> Backward(std::string_view text, std::string_view needle,
                                    std::size_t end) {
    const std::string_view before = text.substr(0, end);
    const auto found = Search(before.rbegin(), before.rend(), needle.rbegin(), needle.rend());
    if (found == before.rend()) {
        return std::nullopt;
    }
    // The distance from found to rend is the match's end offset: "ab" in "abcab" with end 5 gives
    // 5 - 2 = 3.
    return static_cast<std::size_t>(before.rend() - found) - needle.size();
}

} // namespace

std::optional<std::size_t> FindText(std::string_view text, std::string_view needle,
                                    std::size_t from, bool forward) {
    if (needle.empty() || needle.size() > text.size()) {
        return std::nullopt;
    }
    // Forward adds from to an iterator, which must not pass the text's end.
    from = std::min(from, text.size());
    // Past the end the search goes on from the other end.
    if (forward) {
        auto at = Forward(text, needle, from);
        // Restarting at 0 without stopping at from also catches a match that straddles it.
        return at ? at : Forward(text, needle, 0);
    }
    auto at = Backward(text, needle, from);
    return at ? at : Backward(text, needle, text.size());
}

} // namespace quiltor::document
