#!/usr/bin/python3
"""Writes small files that claim far more work than they hold, one of each attack a reader must
answer within seconds and bounded memory:

    MakeAttackFiles.py FOLDER

grid.heic       a HEIF grid of 32 x 32 tiles, 16384 x 16384 pixels, whose ispe box says 1 x 1
stages.png      a 1 x 1 PNG whose colour profile's DToB0 tag has 20,000 processing stages, all
                the same matrix
layers.jxl      a JPEG XL of 1,200 frames of no duration, all drawn into its first frame shown
claim.tif       a TIFF of 156 bytes that declares 16384 x 16384 pixels in one strip
small.tif       a TIFF of 4 x 4 pixels, to be followed by endless zeros on standard input
small.jxl       a JPEG XL of 4 x 4 pixels, likewise

The HEIF grid's tile and the JPEG XL come from the formats' own encoders (heif-enc, cjxl)."""
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image


def box(kind, payload):
    return struct.pack(">I", 8 + len(payload)) + kind + payload


def full_box(kind, version, flags, payload):
    return box(kind, bytes([version]) + flags.to_bytes(3, "big") + payload)


def children(payload):
    """Each box's type and payload, of a file's top level or of a box's payload."""
    found, at = {}, 0
    while at + 8 <= len(payload):
        size, kind = struct.unpack(">I4s", payload[at:at + 8])
        found[kind] = payload[at + 8:at + size]
        at += size
    return found


def heif_grid(folder, tiles=32, tile_side=512):
    with tempfile.TemporaryDirectory() as work:
        png, heic = os.path.join(work, "tile.png"), os.path.join(work, "tile.heic")
        Image.new("RGB", (tile_side, tile_side), (0x33, 0x66, 0xCC)).save(png)
        subprocess.run(["heif-enc", "-q", "50", "-o", heic, png], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(heic, "rb") as f:
            tile = children(f.read())
    meta = children(tile[b"meta"][4:])
    properties = children(children(meta[b"iprp"])[b"ipco"])
    side = tiles * tile_side
    grid = bytes([0, 1, tiles - 1, tiles - 1]) + struct.pack(">II", side, side)
    ipco = box(b"ipco", box(b"hvcC", properties[b"hvcC"]) +
               full_box(b"ispe", 0, 0, struct.pack(">II", tile_side, tile_side)) +
               full_box(b"ispe", 0, 0, struct.pack(">II", 1, 1)))
    # Item 1, the grid, is the lying ispe (3); item 2, the tile, its coder's box and size.
    ipma = full_box(b"ipma", 0, 0, struct.pack(">I", 2) + struct.pack(">HB", 1, 1) + bytes([3]) +
                    struct.pack(">HB", 2, 2) + bytes([0x81, 2]))
    iinf = full_box(b"iinf", 0, 0, struct.pack(">H", 2) +
                    full_box(b"infe", 2, 0, struct.pack(">HH", 1, 0) + b"grid" + b"\0") +
                    full_box(b"infe", 2, 1, struct.pack(">HH", 2, 0) + b"hvc1" + b"\0"))
    iref = full_box(b"iref", 0, 0, box(b"dimg", struct.pack(">HH", 1, tiles * tiles) +
                                        struct.pack(">H", 2) * tiles * tiles))

    def assemble(mdat_at):
        # iloc version 1: offset and length of 4 bytes, base offset of none; the grid's data in
        # idat (construction method 1), the tile's in mdat.
        iloc = full_box(b"iloc", 1, 0, bytes([0x44, 0x00]) + struct.pack(">H", 2) +
                        struct.pack(">HHHH", 1, 1, 0, 1) + struct.pack(">II", 0, len(grid)) +
                        struct.pack(">HHHH", 2, 0, 0, 1) +
                        struct.pack(">II", mdat_at + 8, len(tile[b"mdat"])))
        return full_box(b"meta", 0, 0, box(b"hdlr", meta[b"hdlr"]) +
                        full_box(b"pitm", 0, 0, struct.pack(">H", 1)) + iloc + iinf + iref +
                        box(b"iprp", ipco + ipma) + box(b"idat", grid))

    ftyp = box(b"ftyp", b"heic" + struct.pack(">I", 0) + b"mif1heic")
    at = len(ftyp) + len(assemble(0))
    with open(os.path.join(folder, "grid.heic"), "wb") as out:
        out.write(ftyp + assemble(at) + box(b"mdat", tile[b"mdat"]))


def many_stages_profile(stages=20000):
    """An RGB display profile whose DToB0 is a multiProcessElement of stages matrices."""
    matf = (b"matf" + bytes(4) + struct.pack(">HH", 3, 3) +
            struct.pack(">12f", 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0))
    table_at = 16
    element_at = table_at + 8 * stages
    mpet = (b"mpet" + bytes(4) + struct.pack(">HHI", 3, 3, stages) +
            struct.pack(">II", element_at, len(matf)) * stages + matf)
    wtpt = b"XYZ " + bytes(4) + struct.pack(">iii", 63190, 65536, 54061)
    tags = [(b"wtpt", wtpt), (b"D2B0", mpet)]
    at = 128 + 4 + 12 * len(tags)
    table, body = b"", b""
    for signature, data in tags:
        table += signature + struct.pack(">II", at + len(body), len(data))
        body += data + bytes(-len(data) % 4)
    size = 128 + 4 + len(table) + len(body)
    header = (struct.pack(">I", size) + b"lcms" + bytes([4, 0x30, 0, 0]) + b"mntr" + b"RGB " +
              b"XYZ " + bytes(12) + b"acsp" + bytes(24) + struct.pack(">I", 0) +
              struct.pack(">iii", 63190, 65536, 54061) + bytes(48))
    header = header.ljust(128, b"\0")
    return header + struct.pack(">I", len(tags)) + table + body


def png_with_profile(folder, profile):
    import io
    picture = io.BytesIO()
    Image.new("RGB", (1, 1), (200, 100, 50)).save(picture, "PNG", icc_profile=profile)
    with open(os.path.join(folder, "stages.png"), "wb") as out:
        out.write(picture.getvalue())


def jxl_of_layers(folder, frames=1200, side=256):
    with tempfile.TemporaryDirectory() as work:
        apng = os.path.join(work, "layers.png")
        pictures = [Image.new("RGB", (side, side), (i % 256, (i * 7) % 256, (i * 13) % 256))
                    for i in range(frames)]
        pictures[0].save(apng, save_all=True, append_images=pictures[1:], duration=0)
        subprocess.run(["cjxl", apng, os.path.join(folder, "layers.jxl"), "-d", "1"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def tiff_claim(folder, side=16384):
    """One strip of side x side 8-bit RGB, its byte count 16: a header and a directory alone."""
    entries = [(256, 4, 1, side), (257, 4, 1, side), (258, 3, 1, 8), (259, 3, 1, 1),
               (262, 3, 1, 2), (273, 4, 1, 8), (277, 3, 1, 3), (278, 4, 1, side),
               (279, 4, 1, 16)]
    directory = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        packed = struct.pack("<H", value) + bytes(2) if kind == 3 else struct.pack("<I", value)
        directory += struct.pack("<HHI", tag, kind, count) + packed
    directory += struct.pack("<I", 0)
    with open(os.path.join(folder, "claim.tif"), "wb") as out:
        out.write(b"II*\0" + struct.pack("<I", 24) + bytes(16) + directory)


def small_files(folder):
    Image.new("RGB", (4, 4), (200, 100, 50)).save(os.path.join(folder, "small.tif"))
    png = os.path.join(folder, "small.png")
    Image.new("RGB", (4, 4), (200, 100, 50)).save(png)
    subprocess.run(["cjxl", png, os.path.join(folder, "small.jxl"), "-d", "0"], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.remove(png)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    heif_grid(folder)
    png_with_profile(folder, many_stages_profile())
    jxl_of_layers(folder)
    tiff_claim(folder)
    small_files(folder)


if __name__ == "__main__":
    main()
