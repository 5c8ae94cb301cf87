/* PNG through libpng, row by row; an interlaced picture is held whole. A palette picture is
 * given as its indices and coloured here, so that a transparency table longer than the palette,
 * which libpng drops whole, keeps the entries the palette has, as browsers keep them. */
#include "picture/formats/FormatReaders.h"
#include "picture/formats/PngChunks.h"

#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The most a chunk that is kept may take: libpng's own default. */
#define QUILTOR_PNG_CHUNK_LIMIT 8000000

struct quiltor_png {
    png_structp png;
    png_infop info;
    quiltor_input input;
    char* reason;                  /* the buffer of the call in progress */
    unsigned char* image;          /* an interlaced picture, decoded whole */
    unsigned char* indices;        /* a row of a palette picture, before it is coloured */
    int palette;                   /* whether rows come as indices */
    unsigned char colours[256][4]; /* a palette picture's entries as RGBA */
    /* The chunks as libpng is given them: an animation's first frame where its default image is
     * not part of it, placed on the canvas. */
    quiltor_png_chunks chunks;
    unsigned char* frame_row; /* such a frame's row, before it is placed */
    png_uint_32 width;        /* as libpng decodes the picture */
    png_uint_32 height;
    png_uint_32 next_row;
    uint32_t canvas_row; /* the next row of the canvas a frame is placed on */
    size_t row_bytes;
    unsigned char* exif; /* "Exif\0\0" and the eXIf chunk, as a JPEG's APP1 holds it */
    size_t exif_size;
    unsigned char* icc; /* the iCCP chunk's profile, inflated */
    size_t icc_size;
    int colour_type;  /* the header's */
    int transparency; /* a tRNS chunk */
};

static int placed(const struct quiltor_png* reader);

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
        const size_t got = quiltor_png_chunks_read(&reader->chunks, data, length);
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

/* Byte 25 of the file is the header's colour type. */
static int is_palette(const struct quiltor_png* reader) {
    return reader->chunks.start_size > 25 && reader->chunks.start[25] == PNG_COLOR_TYPE_PALETTE;
}

/* The palette's entries with the transparency table's, kept by libpng as an unknown chunk; an
 * index past the palette is opaque black, as in libpng. */
static void read_colours(struct quiltor_png* reader) {
    png_colorp palette = NULL;
    int entries = 0;
    png_get_PLTE(reader->png, reader->info, &palette, &entries);
    for (int i = 0; i < 256; ++i) {
        const int known = i < entries;
        reader->colours[i][0] = known ? palette[i].red : 0;
        reader->colours[i][1] = known ? palette[i].green : 0;
        reader->colours[i][2] = known ? palette[i].blue : 0;
        reader->colours[i][3] = 0xff;
    }
    png_unknown_chunkp chunks = NULL;
    const int count = png_get_unknown_chunks(reader->png, reader->info, &chunks);
    for (int c = 0; c < count; ++c) {
        if (memcmp(chunks[c].name, "tRNS", 4) == 0) {
            for (size_t i = 0; i < chunks[c].size && i < (size_t)entries; ++i) {
                reader->colours[i][3] = chunks[c].data[i];
            }
            reader->transparency = 1;
            break;
        }
    }
}

/* The transformations to 8-bit RGBA, or to one index a byte for a palette, then the size. */
static void ask_for_rgba(struct quiltor_png* reader) {
    if (reader->palette) {
        png_set_packing(reader->png);
        read_colours(reader);
    } else {
        png_set_expand(reader->png);
        png_set_scale_16(reader->png);
        png_set_gray_to_rgb(reader->png);
        png_set_add_alpha(reader->png, 0xff, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(reader->png);
    png_read_update_info(reader->png, reader->info);
    reader->width = png_get_image_width(reader->png, reader->info);
    reader->height = png_get_image_height(reader->png, reader->info);
    reader->row_bytes = png_get_rowbytes(reader->png, reader->info);
    if (reader->row_bytes != (size_t)reader->width * (reader->palette ? 1 : 4)) {
        png_error(reader->png, "unexpected row size");
    }
}

/* Each setjmp stays in a function that changes nothing it holds after it. */

/* An eXIf chunk before the pixels, which browsers apply, given the header libexif looks for. It is
 * kept as an unknown chunk, which libpng bounds by the chunk allocation limit before it takes any
 * memory for it; libpng's own handling of eXIf takes what the chunk claims. */
static void keep_exif(struct quiltor_png* reader) {
    static const unsigned char header[6] = {'E', 'x', 'i', 'f', 0, 0};
    png_unknown_chunkp chunks = NULL;
    const int count = png_get_unknown_chunks(reader->png, reader->info, &chunks);
    for (int c = 0; c < count; ++c) {
        if (memcmp(chunks[c].name, "eXIf", 4) != 0 || chunks[c].size == 0) {
            continue;
        }
        reader->exif = malloc(sizeof header + chunks[c].size);
        if (reader->exif == NULL) {
            return;
        }
        memcpy(reader->exif, header, sizeof header);
        memcpy(reader->exif + sizeof header, chunks[c].data, chunks[c].size);
        reader->exif_size = sizeof header + chunks[c].size;
        return;
    }
}

/* An iCCP chunk's profile, which browsers apply. */
static void keep_icc(struct quiltor_png* reader) {
    png_charp name = NULL;
    int compression = 0;
    png_bytep profile = NULL;
    png_uint_32 size = 0;
    if (!png_get_iCCP(reader->png, reader->info, &name, &compression, &profile, &size) ||
        size == 0) {
        return;
    }
    reader->icc = malloc(size);
    if (reader->icc == NULL) {
        return;
    }
    memcpy(reader->icc, profile, size);
    reader->icc_size = size;
}

static int read_header(struct quiltor_png* reader) {
    if (setjmp(png_jmpbuf(reader->png))) {
        return 0;
    }
    png_set_read_fn(reader->png, reader, read_input);
    /* Only the pixels matter: every chunk but IHDR, PLTE, tRNS, IDAT and IEND is skipped unread,
     * so that no text, profile or other chunk can make the library allocate what its length
     * claims or inflate what it holds. iCCP, sRGB, gAMA and cHRM, for the colours, are read as
     * libpng reads them, which bounds the chunks it keeps, inflated, to the chunk allocation
     * limit; eXIf, for the orientation, is kept as an unknown chunk within the same limit. */
    png_set_keep_unknown_chunks(reader->png, PNG_HANDLE_CHUNK_NEVER, NULL, -1);
    static const png_byte kept[] = {'i', 'C', 'C', 'P', '\0', 's', 'R', 'G', 'B', '\0',
                                    'g', 'A', 'M', 'A', '\0', 'c', 'H', 'R', 'M', '\0'};
    png_set_keep_unknown_chunks(reader->png, PNG_HANDLE_CHUNK_AS_DEFAULT, kept, 4);
    static const png_byte exif[] = {'e', 'X', 'I', 'f', '\0'};
    png_set_keep_unknown_chunks(reader->png, PNG_HANDLE_CHUNK_ALWAYS, exif, 1);
    png_set_chunk_malloc_max(reader->png, QUILTOR_PNG_CHUNK_LIMIT);
    quiltor_png_chunks_start(&reader->chunks, reader->input);
    reader->palette = is_palette(reader);
    if (reader->palette) {
        static const png_byte transparency[] = {'t', 'R', 'N', 'S', '\0'};
        png_set_keep_unknown_chunks(reader->png, PNG_HANDLE_CHUNK_ALWAYS, transparency, 1);
    }
    png_read_info(reader->png, reader->info);
    reader->colour_type = png_get_color_type(reader->png, reader->info);
    reader->transparency = png_get_valid(reader->png, reader->info, PNG_INFO_tRNS) != 0;
    keep_exif(reader);
    keep_icc(reader);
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
    *width = placed(reader) ? reader->chunks.canvas_width : reader->width;
    *height = placed(reader) ? reader->chunks.canvas_height : reader->height;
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

static void colour_row(const struct quiltor_png* reader, const unsigned char* indices,
                       unsigned char* rgba) {
    for (png_uint_32 x = 0; x < reader->width; ++x, rgba += 4) {
        memcpy(rgba, reader->colours[indices[x]], 4);
    }
}

/* The picture's next row as libpng decodes it, RGBA. */
static int picture_row(quiltor_png* reader, unsigned char* rgba, char* reason) {
    if (reader->next_row >= reader->height) {
        snprintf(reason, QUILTOR_REASON_SIZE, "no more rows");
        return 0;
    }
    const unsigned char* row = NULL;
    if (reader->image != NULL) {
        row = reader->image + reader->row_bytes * reader->next_row;
    } else if (reader->palette) {
        if (reader->indices == NULL) {
            reader->indices = malloc(reader->row_bytes + 1);
        }
        if (reader->indices == NULL) {
            snprintf(reason, QUILTOR_REASON_SIZE, "out of memory");
            return 0;
        }
        if (!read_row(reader, reader->indices)) {
            return 0;
        }
        row = reader->indices;
    } else if (!read_row(reader, rgba)) {
        return 0;
    }
    ++reader->next_row;
    if (reader->palette) {
        colour_row(reader, row, rgba);
    } else if (row != NULL) {
        memcpy(rgba, row, reader->row_bytes);
    }
    return 1;
}

/* Whether the picture is a frame smaller than the canvas it is placed on. */
static int placed(const struct quiltor_png* reader) {
    return reader->chunks.frame && (reader->chunks.frame_width != reader->chunks.canvas_width ||
                                    reader->chunks.frame_height != reader->chunks.canvas_height);
}

int quiltor_png_row(quiltor_png* reader, unsigned char* rgba, char* reason) {
    reader->reason = reason;
    if (!placed(reader)) {
        return picture_row(reader, rgba, reason);
    }
    /* The canvas's row: transparent where the frame does not cover it. */
    const quiltor_png_chunks* chunks = &reader->chunks;
    const uint32_t y = reader->canvas_row++;
    memset(rgba, 0, (size_t)chunks->canvas_width * 4);
    if (y < chunks->frame_top || y - chunks->frame_top >= chunks->frame_height) {
        return 1;
    }
    if (reader->frame_row == NULL) {
        reader->frame_row = malloc((size_t)chunks->frame_width * 4 + 1);
        if (reader->frame_row == NULL) {
            snprintf(reason, QUILTOR_REASON_SIZE, "out of memory");
            return 0;
        }
    }
    if (!picture_row(reader, reader->frame_row, reason)) {
        return 0;
    }
    memcpy(rgba + (size_t)chunks->frame_left * 4, reader->frame_row,
           (size_t)chunks->frame_width * 4);
    return 1;
}

size_t quiltor_png_exif(const quiltor_png* reader, const unsigned char** data) {
    *data = reader->exif;
    return reader->exif_size;
}

void quiltor_png_colour_chunks(const quiltor_png* reader, quiltor_png_colours* colours) {
    memset(colours, 0, sizeof *colours);
    int intent = 0;
    colours->srgb = png_get_sRGB(reader->png, reader->info, &intent) != 0;
    if (!png_get_gAMA(reader->png, reader->info, &colours->gamma)) {
        colours->gamma = 0;
    }
    double* c = colours->chromaticities;
    colours->has_chromaticities = png_get_cHRM(reader->png, reader->info, &c[0], &c[1], &c[2],
                                               &c[3], &c[4], &c[5], &c[6], &c[7]) != 0;
}

int quiltor_png_is_grey(const quiltor_png* reader) {
    return (reader->colour_type & PNG_COLOR_MASK_COLOR) == 0;
}

int quiltor_png_has_alpha(const quiltor_png* reader) {
    return (reader->colour_type & PNG_COLOR_MASK_ALPHA) != 0 || reader->transparency ||
           placed(reader);
}

size_t quiltor_png_icc(const quiltor_png* reader, const unsigned char** data) {
    *data = reader->icc;
    return reader->icc_size;
}

void quiltor_png_close(quiltor_png* reader) {
    if (reader == NULL) {
        return;
    }
    png_destroy_read_struct(reader->png != NULL ? &reader->png : NULL,
                            reader->info != NULL ? &reader->info : NULL, NULL);
    free(reader->image);
    free(reader->indices);
    free(reader->exif);
    free(reader->icc);
    free(reader->frame_row);
    quiltor_png_chunks_free(&reader->chunks);
    free(reader);
}
