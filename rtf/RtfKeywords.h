#pragma once

#include <string_view>

namespace quiltor {

class RtfBuilder;

// The RTF words the reader knows, each with its kind and the builder's setter for it.
struct RtfKeyword {
    enum class Kind {
        Flag,        // sets what it names: \par, \pard, \qc
        Toggle,      // on, or off with a parameter of 0: \b, \b0
        Value,       // takes its parameter, or a default without one: \fs24, \f1, \li720
        Destination, // what the group holds: \fonttbl, \colortbl, or a group to skip
        Symbol,      // a character of its own: \tab, \emdash
    };

    std::string_view word;
    Kind kind;
    void (RtfBuilder::*apply)(int value);
    // Flag, Destination, Symbol: the value handed to apply; Value: the value without parameter.
    int value = 0;
};

// Hands a control word to the builder through its keyword.
void ApplyRtfWord(RtfBuilder& builder, std::string_view word, bool hasParameter, int parameter);

// Hands a control symbol (\~, \_, \*, \\, \{, \}, a backslash before a line break) to the
// builder; the others (\-, \|, \:) mean nothing here.
void ApplyRtfSymbol(RtfBuilder& builder, char symbol);

} // namespace quiltor
