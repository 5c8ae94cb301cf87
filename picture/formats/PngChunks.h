/* The chunks of a PNG as libpng is given them. A PNG is given as it is, but for an animated PNG
 * whose default image is not part of its animation: browsers show the animation's first frame,
 * so libpng is given that frame as the picture, its fdAT chunks as IDAT chunks, under a header of
 * the frame's size, and the frame is placed on the canvas where its control chunk puts it. */
#ifndef QUILTOR_PNG_CHUNKS_H
#define QUILTOR_PNG_CHUNKS_H

#include "picture/formats/FormatReaders.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { QUILTOR_PNG_MOST_BEFORE_PIXELS = 16 << 20 };

typedef struct quiltor_png_chunks {
    quiltor_input input;
    unsigned char* start; /* what comes before the pixels, read ahead, given first */
    size_t start_size;
    size_t start_given;
    int frame; /* 1: the first frame is given, from its fdAT chunks */
    uint32_t canvas_width, canvas_height;
    uint32_t frame_width, frame_height, frame_left, frame_top;
    /* While the frame is given: the chunk in hand, as libpng sees it. */
    unsigned char made[12]; /* a header, a checksum or the IEND chunk made here */
    size_t made_size;
    size_t made_given;
    uint32_t data_left;       /* of the fdAT chunk in hand, given as its IDAT's data */
    unsigned long check;      /* the IDAT's checksum, as its data passes */
    int ended;                /* the IEND made here is given */
    unsigned char pending[8]; /* the first fdAT's header, read ahead */
    int has_pending;
} quiltor_png_chunks;

/* Reads the signature and the chunks up to the first IDAT (and, for an animated PNG whose default
 * image is not part of its animation, past the IDAT chunks to the first frame), at most
 * QUILTOR_PNG_MOST_BEFORE_PIXELS bytes. Where the file ends before, or is no PNG at all, libpng
 * is given what there is, and says what is wrong. */
void quiltor_png_chunks_start(quiltor_png_chunks* chunks, quiltor_input input);
/* The next bytes for libpng: up to size; 0 at the end; QUILTOR_INPUT_FAILED where the input
 * failed. */
size_t quiltor_png_chunks_read(quiltor_png_chunks* chunks, unsigned char* out, size_t size);
void quiltor_png_chunks_free(quiltor_png_chunks* chunks);

#ifdef __cplusplus
}
#endif

#endif
