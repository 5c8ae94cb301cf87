/* PNG through libpng, row by row; an interlaced picture is held whole. */
#include "picture/formats/FormatReaders.h"

#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct quiltor_png {
    png_structp png;
    png_infop info;
    quiltor_input input;
    char* reason;         /* the buffer of the call in progress */
    unsigned char* image; /* an interlaced picture, decoded whole */
    png_uint_32 width;
    png_uint_32 height;
    png_uint_32 next_row;
    size_t row_bytes;
};

static void on_error(png_structp png, png_const_charp message) {
    struct quiltor_png* reader = png_get_error_ptr(png);
    snprintf(reader->reason, QUILTOR_REASON_SIZE, "%s", message);
    png_longjmp(png, 1);
}

/* A warning leaves a readable picture, which is read; nothing is printed. */
static void on_warning(png_structp png, png_const_charp message) {
    (void)png;
    (void)message;
}

static void read_input(png_structp png, png_bytep data, size_t length) {
    struct quiltor_png* reader = png_get_io_ptr(png);
    while (length > 0) {
        const size_t got = reader->input.read(reader->input.context, data, length);
        if (got == QUILTOR_INPUT_FAILED) {
            png_error(png, "Read Error");
        }
        if (got == 0) {
            png_error(png, "unexpected end of file");
        }
        data += got;
        length -= got;
    }
}

/* The transformations to 8-bit RGBA, then the size they give. */
static void ask_for_rgba(struct quiltor_png* reader) {
    png_set_expand(reader->png);
    png_set_scale_16(reader->png);
    png_set_gray_to_rgb(reader->png);
    png_set_add_alpha(reader->png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(reader->png);
    png_read_update_info(reader->png, reader->info);
    reader->width = png_get_image_width(reader->png, reader->info);
    reader->height = png_get_image_height(reader->png, reader->info);
    reader->row_bytes = png_get_rowbytes(reader->png, reader->info);
    if (reader->row_bytes != (size_t)reader->width * 4) {
        png_error(reader->png, "unexpected row size");
    }
}

/* Each setjmp stays in a function that changes nothing it holds after it. */
static int read_header(struct quiltor_png* reader) {
    if (setjmp(png_jmpbuf(reader->png))) {
        return 0;
    }
    png_set_read_fn(reader->png, reader, read_input);
    /* Only the pixels matter: every chunk but IHDR, PLTE, tRNS, IDAT and IEND is skipped unread,
     * so that no text, profile or other chunk can make the library allocate what its length
     * claims or inflate what it holds. */
    png_set_keep_unknown_chunks(reader->png, PNG_HANDLE_CHUNK_NEVER, NULL, -1);
    png_read_info(reader->png, reader->info);
    ask_for_rgba(reader);
    return 1;
}

static int read_interlaced(struct quiltor_png* reader) {
    if (setjmp(png_jmpbuf(reader->png))) {
        return 0;
    }
    const int passes = png_set_interlace_handling(reader->png);
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < reader->height; ++y) {
            png_read_row(reader->png, reader->image + reader->row_bytes * y, NULL);
        }
    }
    return 1;
}

static int read_row(struct quiltor_png* reader, unsigned char* rgba) {
    if (setjmp(png_jmpbuf(reader->png))) {
        return 0;
    }
    png_read_row(reader->png, rgba, NULL);
    return 1;
}

quiltor_png* quiltor_png_open(quiltor_input input, uint32_t* width, uint32_t* height,
                              char* reason) {
    struct quiltor_png* reader = calloc(1, sizeof *reader);
    if (reader == NULL) {
        snprintf(reason, QUILTOR_REASON_SIZE, "out of memory");
        return NULL;
    }
    reader->input = input;
    reader->reason = reason;
    reader->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, reader, on_error, on_warning);
    reader->info = reader->png != NULL ? png_create_info_struct(reader->png) : NULL;
    if (reader->info == NULL) {
        snprintf(reason, QUILTOR_REASON_SIZE, "out of memory");
        quiltor_png_close(reader);
        return NULL;
    }
    if (!read_header(reader)) {
        quiltor_png_close(reader);
        return NULL;
    }
    *width = reader->width;
    *height = reader->height;
    return reader;
}

int quiltor_png_start(quiltor_png* reader, char* reason) {
    reader->reason = reason;
    if (png_get_interlace_type(reader->png, reader->info) == PNG_INTERLACE_NONE) {
        return 1;
    }
    if (reader->height > 0 && reader->row_bytes > SIZE_MAX / reader->height) {
        snprintf(reason, QUILTOR_REASON_SIZE, "out of memory");
        return 0;
    }
    reader->image = malloc(reader->row_bytes * reader->height + 1);
    if (reader->image == NULL) {
        snprintf(reason, QUILTOR_REASON_SIZE, "out of memory");
        return 0;
    }
    return read_interlaced(reader);
}

int quiltor_png_row(quiltor_png* reader, unsigned char* rgba, char* reason) {
    reader->reason = reason;
    if (reader->next_row >= reader->height) {
        snprintf(reason, QUILTOR_REASON_SIZE, "no more rows");
        return 0;
    }
    if (reader->image != NULL) {
        memcpy(rgba, reader->image + reader->row_bytes * reader->next_row++, reader->row_bytes);
        return 1;
    }
    if (!read_row(reader, rgba)) {
        return 0;
    }
    ++reader->next_row;
    return 1;
}

void quiltor_png_close(quiltor_png* reader) {
    if (reader == NULL) {
        return;
    }
    png_destroy_read_struct(reader->png != NULL ? &reader->png : NULL,
                            reader->info != NULL ? &reader->info : NULL, NULL);
    free(reader->image);
    free(reader);
}
