#pragma once

#include "conversion/TableTarget.h"
#include "platform/Colour.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace quiltor::conversion {

// Text formatted straight into the room a target gives, so that a page of millions of cells
// builds no string per cell or per row: callers reserve the most a piece may take, put its
// parts, and commit when the target should see what is done.
class PageText {
public:
    explicit PageText(SavedTextTarget& target) : target_(target) {}
    PageText(const PageText&) = delete;
    PageText& operator=(const PageText&) = delete;

    // Room for at least bytes more; what is formatted so far goes to the target when the room
    // left is smaller.
    void Reserve(std::size_t bytes) {
        if (static_cast<std::size_t>(end_ - at_) < bytes) {
            Commit();
            const std::span<char> room = target_.TextSpace(bytes);
            start_ = at_ = room.data();
            end_ = room.data() + room.size();
        }
    }
    // Text that may be longer than any room reserved for cells.
    void Write(std::string_view text) {
        Reserve(text.size());
        Put(text);
    }
    void Put(std::string_view text) {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }
    void Put(char c) { *at_++ = c; }
    void PutNumber(int number) { at_ = Number(at_, number); }
    void PutColour(Colour colour) { at_ = ColourAt(at_, colour); }

    // Where the next text goes, for loops that format many pieces through a pointer of their
    // own within the room reserved; Advance takes up where they ended.
    char* Cursor() const { return at_; }
    void Advance(char* to) { at_ = to; }

    static char* Text(char* at, std::string_view text) {
        std::memcpy(at, text.data(), text.size());
        return at + text.size();
    }
    static char* Number(char* at, int number) {
        return std::to_chars(at, at + kLongestNumber, number).ptr;
    }
    // "#rrggbb", lower case: the shortest form every mail client keeps.
    static char* ColourAt(char* at, Colour colour) {
        *at = '#';
        std::memcpy(at + 1, kHexPairs + 2 * (colour & 0xFF), 2);
        std::memcpy(at + 3, kHexPairs + 2 * (colour >> 8 & 0xFF), 2);
        std::memcpy(at + 5, kHexPairs + 2 * (colour >> 16 & 0xFF), 2);
        return at + 7;
    }
    // Hands what is formatted to the target.
    void Commit() {
        if (at_ != start_) {
            target_.TextDone(static_cast<std::size_t>(at_ - start_));
        }
        start_ = at_ = end_ = nullptr;
    }

    static constexpr std::size_t kLongestNumber = 11;

private:
    static constexpr char kHexPairs[] =
        "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"
        "202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f"
        "404142434445464748494a4b4c4d4e4f505152535455565758595a5b5c5d5e5f"
        "606162636465666768696a6b6c6d6e6f707172737475767778797a7b7c7d7e7f"
        "808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f"
        "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf"
        "c0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedf"
        "e0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";

    SavedTextTarget& target_;
    char* start_ = nullptr;
    char* at_ = nullptr;
    char* end_ = nullptr;
};

} // namespace quiltor::conversion
