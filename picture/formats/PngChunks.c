#include "picture/formats/PngChunks.h"

#include <stdlib.h>
#include <string.h>
#include <zlib.h>

static uint32_t big_endian(const unsigned char* bytes) {
    return (uint32_t)bytes[0] << 24 | (uint32_t)bytes[1] << 16 | (uint32_t)bytes[2] << 8 | bytes[3];
}

static void put_big_endian(unsigned char* bytes, uint32_t value) {
    bytes[0] = (unsigned char)(value >> 24);
    bytes[1] = (unsigned char)(value >> 16);
    bytes[2] = (unsigned char)(value >> 8);
    bytes[3] = (unsigned char)value;
}

/* Reads exactly size bytes; returns 0 where the input ends or fails first. */
static int read_exactly(quiltor_input input, unsigned char* out, size_t size) {
    while (size > 0) {
        const size_t got = input.read(input.context, out, size);
        if (got == 0 || got == QUILTOR_INPUT_FAILED) {
            return 0;
        }
        out += got;
        size -= got;
    }
    return 1;
}

/* Appends the next size bytes of the input to the bytes read ahead, as many as there are:
 * libpng is given those of a short file too, and tells what is wrong with them. */
static int read_ahead(quiltor_png_chunks* chunks, size_t size) {
    if (chunks->start_size + size > QUILTOR_PNG_MOST_BEFORE_PIXELS) {
        return 0;
    }
    unsigned char* grown = realloc(chunks->start, chunks->start_size + size);
    if (grown == NULL) {
        return 0;
    }
    chunks->start = grown;
    while (size > 0) {
        const size_t got =
            chunks->input.read(chunks->input.context, chunks->start + chunks->start_size, size);
        if (got == 0 || got == QUILTOR_INPUT_FAILED) {
            return 0;
        }
        chunks->start_size += got;
        size -= got;
    }
    return 1;
}

/* The header chunk made of the frame's size, its checksum anew. */
static void frame_header(quiltor_png_chunks* chunks) {
    unsigned char* ihdr = chunks->start + 8; /* after the signature */
    put_big_endian(ihdr + 8, chunks->frame_width);
    put_big_endian(ihdr + 12, chunks->frame_height);
    put_big_endian(ihdr + 8 + 13, (uint32_t)crc32(0, ihdr + 4, 17));
}

/* Reads ahead, from the first IDAT at idat_at, through the default image to the first frame's
 * control chunk and the header of the chunk after it. A frame whose control chunk is followed by
 * its data is given in the default image's place; where there is none (or it does not lie on the
 * canvas), the default image is given, as browsers show it. */
static void find_first_frame(quiltor_png_chunks* chunks, size_t idat_at) {
    size_t at = idat_at;
    for (;;) {
        const uint32_t length = big_endian(chunks->start + at);
        if (memcmp(chunks->start + at + 4, "fcTL", 4) == 0) {
            break;
        }
        if (memcmp(chunks->start + at + 4, "IDAT", 4) != 0 || !read_ahead(chunks, length + 4)) {
            return;
        }
        at = chunks->start_size;
        if (!read_ahead(chunks, 8)) {
            return;
        }
    }
    const size_t control_at = at + 8;
    if (big_endian(chunks->start + at) < 26 ||
        !read_ahead(chunks, big_endian(chunks->start + at) + 4) || !read_ahead(chunks, 8)) {
        return;
    }
    const unsigned char* control = chunks->start + control_at;
    const unsigned char* after = chunks->start + chunks->start_size - 8;
    const uint32_t width = big_endian(control + 4), height = big_endian(control + 8);
    const uint32_t left = big_endian(control + 12), top = big_endian(control + 16);
    if (memcmp(after + 4, "fdAT", 4) != 0 || big_endian(after) < 4 || width == 0 || height == 0 ||
        (uint64_t)left + width > chunks->canvas_width ||
        (uint64_t)top + height > chunks->canvas_height) {
        return;
    }
    chunks->frame_width = width;
    chunks->frame_height = height;
    chunks->frame_left = left;
    chunks->frame_top = top;
    chunks->frame = 1;
    /* The first fdAT's header is the frame's to give; the default image is not given. */
    memcpy(chunks->pending, after, 8);
    chunks->has_pending = 1;
    chunks->start_size = idat_at;
    frame_header(chunks);
}

void quiltor_png_chunks_start(quiltor_png_chunks* chunks, quiltor_input input) {
    memset(chunks, 0, sizeof *chunks);
    chunks->input = input;
    if (!read_ahead(chunks, 8 + 8 + 13 + 4) || memcmp(chunks->start + 12, "IHDR", 4) != 0) {
        return;
    }
    chunks->canvas_width = big_endian(chunks->start + 16);
    chunks->canvas_height = big_endian(chunks->start + 20);
    int animated = 0;
    int default_shown = 0;
    for (;;) {
        const size_t at = chunks->start_size;
        if (!read_ahead(chunks, 8)) {
            return;
        }
        const uint32_t length = big_endian(chunks->start + at);
        if (memcmp(chunks->start + at + 4, "IDAT", 4) == 0) {
            if (animated && !default_shown) {
                find_first_frame(chunks, at);
            }
            return;
        }
        if (length > QUILTOR_PNG_MOST_BEFORE_PIXELS || !read_ahead(chunks, length + 4)) {
            return;
        }
        const unsigned char* chunk = chunks->start + at;
        /* An animation of no frames, or of more than the format allows, is none. */
        animated = animated || (memcmp(chunk + 4, "acTL", 4) == 0 && length >= 8 &&
                                big_endian(chunk + 8) > 0 && big_endian(chunk + 8) <= 0x7FFFFFFF);
        default_shown = default_shown || memcmp(chunk + 4, "fcTL", 4) == 0;
    }
}

/* Makes the chunk header, checksum or IEND that comes next while the frame is given. */
static size_t next_made(quiltor_png_chunks* chunks) {
    if (chunks->made_given < chunks->made_size) {
        return chunks->made_size - chunks->made_given;
    }
    if (chunks->ended) {
        return 0;
    }
    unsigned char head[8];
    unsigned char sequence[4];
    int headed = chunks->has_pending;
    if (headed) {
        memcpy(head, chunks->pending, 8);
        chunks->has_pending = 0;
    } else {
        headed = read_exactly(chunks->input, head, 8);
    }
    if (headed && memcmp(head + 4, "fdAT", 4) == 0 && big_endian(head) >= 4 &&
        read_exactly(chunks->input, sequence, 4)) {
        chunks->data_left = big_endian(head) - 4;
        put_big_endian(chunks->made, chunks->data_left);
        memcpy(chunks->made + 4, "IDAT", 4);
        chunks->check = crc32(0, chunks->made + 4, 4);
        chunks->made_size = 8;
        if (chunks->data_left == 0) {
            /* No data: the checksum follows the header at once. */
            unsigned char stored[4];
            if (!read_exactly(chunks->input, stored, 4)) {
                return 0;
            }
            put_big_endian(chunks->made + 8, (uint32_t)chunks->check);
            chunks->made_size = 12;
        }
    } else {
        /* Another frame, or the end: the picture ends here. */
        static const unsigned char iend[12] = {0,   0,   0,    0,    'I',  'E',
                                               'N', 'D', 0xAE, 0x42, 0x60, 0x82};
        memcpy(chunks->made, iend, sizeof iend);
        chunks->made_size = sizeof iend;
        chunks->ended = 1;
    }
    chunks->made_given = 0;
    return chunks->made_size;
}

/* While the frame is given: its fdAT chunks as IDAT chunks. */
static size_t read_frame(quiltor_png_chunks* chunks, unsigned char* out, size_t size) {
    if (chunks->data_left > 0) {
        const size_t want = size < chunks->data_left ? size : chunks->data_left;
        const size_t got = chunks->input.read(chunks->input.context, out, want);
        if (got == 0 || got == QUILTOR_INPUT_FAILED) {
            return got;
        }
        chunks->check = crc32(chunks->check, out, (uInt)got);
        chunks->data_left -= (uint32_t)got;
        if (chunks->data_left == 0) {
            unsigned char stored[4];
            if (!read_exactly(chunks->input, stored, 4)) {
                return 0;
            }
            put_big_endian(chunks->made, (uint32_t)chunks->check);
            chunks->made_size = 4;
            chunks->made_given = 0;
        }
        return got;
    }
    const size_t made = next_made(chunks);
    const size_t count = size < made ? size : made;
    memcpy(out, chunks->made + chunks->made_given, count);
    chunks->made_given += count;
    return count;
}

size_t quiltor_png_chunks_read(quiltor_png_chunks* chunks, unsigned char* out, size_t size) {
    if (chunks->start_given < chunks->start_size) {
        const size_t left = chunks->start_size - chunks->start_given;
        const size_t count = size < left ? size : left;
        memcpy(out, chunks->start + chunks->start_given, count);
        chunks->start_given += count;
        return count;
    }
    if (chunks->frame) {
        return read_frame(chunks, out, size);
    }
    return chunks->input.read(chunks->input.context, out, size);
}

void quiltor_png_chunks_free(quiltor_png_chunks* chunks) {
    free(chunks->start);
    chunks->start = NULL;
}
