/* The readers over libpng and libjpeg, in C: those libraries leave a failure by longjmp, which
 * must never pass over a C++ frame, so every jump starts and ends in these files. Each reader
 * opens on a header, starts, then gives the rows from the top, 8-bit RGBA. A failure returns
 * 0 or NULL and writes the library's reason into the caller's buffer of QUILTOR_REASON_SIZE. */
#ifndef QUILTOR_FORMAT_READERS_H
#define QUILTOR_FORMAT_READERS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { QUILTOR_REASON_SIZE = 200 }; /* libjpeg's longest message, JMSG_LENGTH_MAX */

/* Where a reader's bytes come from: read copies up to size bytes and returns how many, 0 at the
 * end of the input, or QUILTOR_INPUT_FAILED when the input failed (the caller keeps why). */
#define QUILTOR_INPUT_FAILED ((size_t)-1)
typedef struct {
    void* context;
    size_t (*read)(void* context, unsigned char* buffer, size_t size);
} quiltor_input;

typedef struct quiltor_png quiltor_png;
/* Reads the header; every row then comes as 8-bit RGBA (16 bits rounded, palettes and grey
 * expanded, transparency as straight alpha, gamma and colour profiles not applied: the caller
 * applies them). */
quiltor_png* quiltor_png_open(quiltor_input input, uint32_t* width, uint32_t* height, char* reason);
/* An interlaced picture is decoded whole here; the caller checked its size. */
/* The eXIf chunk read before the pixels, after "Exif\0\0" as a JPEG's APP1 holds it, kept
 * until the reader closes; 0 when there is none. */
size_t quiltor_png_exif(const quiltor_png* reader, const unsigned char** data);
/* The iCCP chunk's profile, inflated, kept until the reader closes; 0 when there is none. */
size_t quiltor_png_icc(const quiltor_png* reader, const unsigned char** data);
/* What the chunks before the pixels say of the colours: an sRGB chunk; the gAMA chunk's gamma (0
 * for none); the cHRM chunk's white point and red, green and blue primaries, x then y. */
typedef struct quiltor_png_colours {
    int srgb;
    double gamma;
    int has_chromaticities;
    double chromaticities[8];
} quiltor_png_colours;
void quiltor_png_colour_chunks(const quiltor_png* reader, quiltor_png_colours* colours);
/* Whether the picture is grey (its rows grey in all three colours), and whether it has alpha or a
 * transparent colour. */
int quiltor_png_is_grey(const quiltor_png* reader);
int quiltor_png_has_alpha(const quiltor_png* reader);
int quiltor_png_start(quiltor_png* reader, char* reason);
int quiltor_png_row(quiltor_png* reader, unsigned char* rgba, char* reason);
void quiltor_png_close(quiltor_png* reader);

typedef struct quiltor_jpeg quiltor_jpeg;
/* Reads the header; rows come as RGBA with opaque alpha (a grey picture's grey in all three), or
 * a CMYK picture's as inks, C, M, Y and K, 0 for none, whether the file stores them inverted, as
 * Adobe's programs do, or plain; the library's default (accurate) decoding. */
quiltor_jpeg* quiltor_jpeg_open(quiltor_input input, uint32_t* width, uint32_t* height,
                                char* reason);
/* The first APP1 marker that holds EXIF data ("Exif\0\0" and what follows), kept until the
 * reader closes; 0 when there is none. */
size_t quiltor_jpeg_exif(const quiltor_jpeg* reader, const unsigned char** data);
/* The ICC profile of the APP2 markers, joined, kept until the reader closes; 0 when there is
 * none, or its pieces do not fit together. */
size_t quiltor_jpeg_icc(const quiltor_jpeg* reader, const unsigned char** data);
/* Whether the picture is grey, and whether it is CMYK. */
int quiltor_jpeg_is_grey(const quiltor_jpeg* reader);
int quiltor_jpeg_is_cmyk(const quiltor_jpeg* reader);
int quiltor_jpeg_start(quiltor_jpeg* reader, char* reason);
int quiltor_jpeg_row(quiltor_jpeg* reader, unsigned char* rgba, char* reason);
void quiltor_jpeg_close(quiltor_jpeg* reader);

#ifdef __cplusplus
}
#endif

#endif
