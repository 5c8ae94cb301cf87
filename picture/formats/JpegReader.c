/* JPEG through libjpeg-turbo, row by row; a progressive picture is held by the library, its scans
 * and the memory for them bounded. A file whose pixels are all there is read without its end
 * marker, as the library's own tools read it; one cut in its pixels is refused. */
#include "picture/formats/FormatReaders.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* After stdio.h, which they need. */
#include <jerror.h>
#include <jpeglib.h>

enum { kInputBufferSize = 64 * 1024 };
/* Far more scans than any encoder writes; each costs a pass over the whole picture. */
enum { kMaxScans = 500 };
/* Coefficients of a progressive picture: two bytes each, 64 a block of 8 x 8 pixels, up to four
 * components at full size; and room for the library's tables besides. */
enum { kCoefficientBytesPerPixel = 8 };
#define QUILTOR_JPEG_MEMORY_SLACK ((size_t)16 << 20)

struct quiltor_jpeg {
    struct jpeg_decompress_struct decompress;
    struct jpeg_error_mgr errors;
    struct jpeg_source_mgr source;
    struct jpeg_progress_mgr progress;
    jmp_buf jump;
    quiltor_input input;
    char* reason; /* the buffer of the call in progress */
    int created;
    int ended;   /* the input ended: an end marker stands in for the rest */
    int cut;     /* and the pixels of a scan were missing there */
    JOCTET* icc; /* the ICC profile of the APP2 markers, joined */
    unsigned int icc_size;
    unsigned char buffer[kInputBufferSize];
};

static void on_error(j_common_ptr common) {
    struct quiltor_jpeg* reader = common->client_data;
    char message[JMSG_LENGTH_MAX];
    if (reader->ended) {
        common->err->msg_code = JERR_INPUT_EOF; /* whatever failed, the file was cut short */
    }
    common->err->format_message(common, message);
    if (common->err->msg_code == JERR_NO_BACKING_STORE) {
        snprintf(message, sizeof message, "its scans need more memory than its size allows");
    }
    snprintf(reader->reason, QUILTOR_REASON_SIZE, "%s", message);
    longjmp(reader->jump, 1);
}

/* Warnings about damaged data leave a picture the library can still read, which is read as it
 * reads it; nothing is printed. Data that stops at the end of the file is a file cut short. */
static void on_message(j_common_ptr common, int level) {
    struct quiltor_jpeg* reader = common->client_data;
    if (level < 0 && common->err->msg_code == JWRN_HIT_MARKER && reader->ended) {
        reader->cut = 1;
    }
}

static void on_progress(j_common_ptr common) {
    struct quiltor_jpeg* reader = common->client_data;
    if (((j_decompress_ptr)common)->input_scan_number > kMaxScans) {
        snprintf(reader->reason, QUILTOR_REASON_SIZE, "more than %d scans", kMaxScans);
        longjmp(reader->jump, 1);
    }
}

static void init_source(j_decompress_ptr decompress) {
    (void)decompress;
}
static void term_source(j_decompress_ptr decompress) {
    (void)decompress;
}

static boolean fill_input(j_decompress_ptr decompress) {
    struct quiltor_jpeg* reader = decompress->client_data;
    const size_t got = reader->input.read(reader->input.context, reader->buffer, kInputBufferSize);
    if (got == QUILTOR_INPUT_FAILED) {
        ERREXIT(decompress, JERR_FILE_READ);
    }
    if (got == 0) {
        /* As the library's own sources do: an end marker in place of the rest. */
        if (reader->ended) {
            ERREXIT(decompress, JERR_INPUT_EOF);
        }
        reader->ended = 1;
        reader->buffer[0] = 0xFF;
        reader->buffer[1] = JPEG_EOI;
        reader->source.next_input_byte = reader->buffer;
        reader->source.bytes_in_buffer = 2;
        return TRUE;
    }
    reader->source.next_input_byte = reader->buffer;
    reader->source.bytes_in_buffer = got;
    return TRUE;
}

static void skip_input(j_decompress_ptr decompress, long count) {
    struct jpeg_source_mgr* source = decompress->src;
    while (count > (long)source->bytes_in_buffer) {
        count -= (long)source->bytes_in_buffer;
        fill_input(decompress);
    }
    if (count > 0) {
        source->next_input_byte += count;
        source->bytes_in_buffer -= (size_t)count;
    }
}

/* A file cut in its pixels is refused once the rows read show it. */
static int whole(struct quiltor_jpeg* reader) {
    if (reader->cut) {
        reader->errors.msg_code = JERR_INPUT_EOF;
        reader->errors.format_message((j_common_ptr)&reader->decompress, reader->reason);
        return 0;
    }
    return 1;
}

static int is_cmyk(const struct jpeg_decompress_struct* decompress) {
    return decompress->jpeg_color_space == JCS_CMYK || decompress->jpeg_color_space == JCS_YCCK;
}

/* Each setjmp stays in a function that changes nothing it holds after it. */
static int read_header(struct quiltor_jpeg* reader) {
    if (setjmp(reader->jump)) {
        return 0;
    }
    jpeg_create_decompress(&reader->decompress);
    reader->created = 1;
    /* Set after creating, which clears all but the error manager and client data. */
    reader->progress.progress_monitor = on_progress;
    reader->decompress.progress = &reader->progress;
    reader->source.init_source = init_source;
    reader->source.fill_input_buffer = fill_input;
    reader->source.skip_input_data = skip_input;
    reader->source.resync_to_restart = jpeg_resync_to_restart;
    reader->source.term_source = term_source;
    reader->decompress.src = &reader->source;
    /* APP1, where a camera writes the EXIF orientation, kept whole for quiltor_jpeg_exif. */
    jpeg_save_markers(&reader->decompress, JPEG_APP0 + 1, 0xFFFF);
    /* APP2, where an ICC profile is written in pieces. */
    jpeg_save_markers(&reader->decompress, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&reader->decompress, TRUE);
    /* A profile whose pieces do not fit together is left out, as browsers leave it. */
    if (!jpeg_read_icc_profile(&reader->decompress, &reader->icc, &reader->icc_size)) {
        reader->icc = NULL;
        reader->icc_size = 0;
    }
    reader->decompress.mem->max_memory_to_use =
        (long)(QUILTOR_JPEG_MEMORY_SLACK + (size_t)kCoefficientBytesPerPixel *
                                               reader->decompress.image_width *
                                               reader->decompress.image_height);
    /* RGBA straight from the library's own colour conversion; CMYK as it is stored. */
    reader->decompress.out_color_space = is_cmyk(&reader->decompress) ? JCS_CMYK : JCS_EXT_RGBA;
    return 1;
}

quiltor_jpeg* quiltor_jpeg_open(quiltor_input input, uint32_t* width, uint32_t* height,
                                char* reason) {
    struct quiltor_jpeg* reader = calloc(1, sizeof *reader);
    if (reader == NULL) {
        snprintf(reason, QUILTOR_REASON_SIZE, "out of memory");
        return NULL;
    }
    reader->input = input;
    reader->reason = reason;
    reader->decompress.err = jpeg_std_error(&reader->errors);
    reader->errors.error_exit = on_error;
    reader->errors.emit_message = on_message;
    reader->decompress.client_data = reader;
    if (!read_header(reader)) {
        quiltor_jpeg_close(reader);
        return NULL;
    }
    *width = reader->decompress.image_width;
    *height = reader->decompress.image_height;
    return reader;
}

size_t quiltor_jpeg_exif(const quiltor_jpeg* reader, const unsigned char** data) {
    static const char exif[6] = {'E', 'x', 'i', 'f', 0, 0};
    jpeg_saved_marker_ptr marker = reader->decompress.marker_list;
    for (; marker != NULL; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1 && marker->data_length > sizeof exif &&
            memcmp(marker->data, exif, sizeof exif) == 0) {
            *data = marker->data;
            return marker->data_length;
        }
    }
    return 0;
}

size_t quiltor_jpeg_icc(const quiltor_jpeg* reader, const unsigned char** data) {
    *data = reader->icc;
    return reader->icc_size;
}

int quiltor_jpeg_is_grey(const quiltor_jpeg* reader) {
    return reader->decompress.jpeg_color_space == JCS_GRAYSCALE;
}

int quiltor_jpeg_is_cmyk(const quiltor_jpeg* reader) {
    return reader->decompress.out_color_space == JCS_CMYK;
}

int quiltor_jpeg_start(quiltor_jpeg* reader, char* reason) {
    reader->reason = reason;
    if (setjmp(reader->jump)) {
        return 0;
    }
    jpeg_start_decompress(&reader->decompress);
    return whole(reader);
}

static int read_scanline(struct quiltor_jpeg* reader, unsigned char* into) {
    if (setjmp(reader->jump)) {
        return 0;
    }
    JSAMPROW row = into;
    jpeg_read_scanlines(&reader->decompress, &row, 1);
    return 1;
}

int quiltor_jpeg_row(quiltor_jpeg* reader, unsigned char* rgba, char* reason) {
    reader->reason = reason;
    struct jpeg_decompress_struct* decompress = &reader->decompress;
    if (decompress->output_scanline >= decompress->output_height) {
        snprintf(reason, QUILTOR_REASON_SIZE, "no more rows");
        return 0;
    }
    if (!read_scanline(reader, rgba) || !whole(reader)) {
        return 0;
    }
    /* Adobe's programs store CMYK inverted, 255 for no ink. */
    if (decompress->out_color_space == JCS_CMYK && decompress->saw_Adobe_marker) {
        for (JDIMENSION x = 0; x < 4 * decompress->output_width; ++x) {
            rgba[x] = (unsigned char)(255 - rgba[x]);
        }
    }
    return 1;
}

void quiltor_jpeg_close(quiltor_jpeg* reader) {
    if (reader == NULL) {
        return;
    }
    if (reader->created) {
        jpeg_destroy_decompress(&reader->decompress);
    }
    free(reader->icc);
    free(reader);
}
