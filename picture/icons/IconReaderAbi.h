#pragma once

// The icon reader's one entry point, as the converter loads it at run time and the library
// defines it: plain C, so that the converter needs no toolkit to call it.
//
// Whether bytes hold an icon, and its size: 1 for an icon; 0 for none; -1 when icons cannot be
// read at all (the toolkit's reader for them is missing). Besides 0 and -1, reason receives
// why, as a text ending in a zero byte within reasonSize bytes: empty when there is nothing to
// add. Nothing is written to the standard streams.
#include <cstddef>

extern "C" {
int quiltor_icon_size(const char* bytes, std::size_t size, int* width, int* height, char* reason,
                      std::size_t reasonSize);
}
