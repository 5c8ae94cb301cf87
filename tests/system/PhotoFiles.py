#!/usr/bin/python3
"""Writes the table of photo files whose pages must show as browsers show the files themselves:
EXIF orientations, colour profiles, PNG gamma and primaries, 16 bits, animations, AVIF, HEIC,
TIFF and JPEG XL.

    PhotoFiles.py FOLDER     prints one line a file: NAME REFERENCE WIDTH HEIGHT MEAN MOST

REFERENCE is "chromium" where the page must show as Chromium shows the file, else "library" (the
format's own decoder); MEAN and MOST bound the difference, levels a channel on average and at
most. The profiles are made with Little CMS, the pictures with Pillow,
AVIF and HEIC with ImageMagick's libheif, and JPEG XL with libjxl's cjxl."""
import ctypes
import io
import os
import subprocess
import sys

from PIL import Image

lcms = ctypes.CDLL("liblcms2.so.2")


class XyY(ctypes.Structure):
    _fields_ = [("x", ctypes.c_double), ("y", ctypes.c_double), ("Y", ctypes.c_double)]


class Triple(ctypes.Structure):
    _fields_ = [("r", XyY), ("g", XyY), ("b", XyY)]


lcms.cmsBuildGamma.restype = ctypes.c_void_p
lcms.cmsBuildGamma.argtypes = [ctypes.c_void_p, ctypes.c_double]
lcms.cmsBuildParametricToneCurve.restype = ctypes.c_void_p
lcms.cmsBuildParametricToneCurve.argtypes = [ctypes.c_void_p, ctypes.c_int,
                                             ctypes.POINTER(ctypes.c_double)]
lcms.cmsCreateRGBProfile.restype = ctypes.c_void_p
lcms.cmsCreateRGBProfile.argtypes = [ctypes.POINTER(XyY), ctypes.POINTER(Triple),
                                     ctypes.c_void_p * 3]
lcms.cmsCreateGrayProfile.restype = ctypes.c_void_p
lcms.cmsCreateGrayProfile.argtypes = [ctypes.POINTER(XyY), ctypes.c_void_p]
lcms.cmsSaveProfileToMem.argtypes = [ctypes.c_void_p, ctypes.c_void_p,
                                     ctypes.POINTER(ctypes.c_uint32)]


def saved(profile):
    size = ctypes.c_uint32(0)
    lcms.cmsSaveProfileToMem(profile, None, ctypes.byref(size))
    data = ctypes.create_string_buffer(size.value)
    lcms.cmsSaveProfileToMem(profile, data, ctypes.byref(size))
    return data.raw[:size.value]


def rgb_profile(white, primaries, curve):
    curves = (ctypes.c_void_p * 3)(curve, curve, curve)
    return saved(lcms.cmsCreateRGBProfile(ctypes.byref(XyY(*white, 1.0)),
                                          ctypes.byref(Triple(*(XyY(*p, 1.0) for p in primaries))),
                                          curves))


D65 = (0.3127, 0.3290)
SRGB_CURVE = lcms.cmsBuildParametricToneCurve(
    None, 4, (ctypes.c_double * 5)(2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045))
PROFILES = {
    "adobe": rgb_profile(D65, [(0.64, 0.33), (0.21, 0.71), (0.15, 0.06)],
                         lcms.cmsBuildGamma(None, 563 / 256)),
    "p3": rgb_profile(D65, [(0.680, 0.320), (0.265, 0.690), (0.150, 0.060)], SRGB_CURVE),
    "prophoto": rgb_profile((0.3457, 0.3585), [(0.7347, 0.2653), (0.1596, 0.8404), (0.0366, 0.0001)],
                            lcms.cmsBuildGamma(None, 1.8)),
}
GREY_PROFILES = {
    "linear": saved(lcms.cmsCreateGrayProfile(ctypes.byref(XyY(*D65, 1.0)),
                                              lcms.cmsBuildGamma(None, 1.0))),
    "gamma18": saved(lcms.cmsCreateGrayProfile(ctypes.byref(XyY(*D65, 1.0)),
                                               lcms.cmsBuildGamma(None, 1.8))),
}

WIDTH, HEIGHT = 64, 48


def photo():
    """Smooth colour with some grain, the corners told apart, as a photo has them."""
    picture = Image.new("RGB", (WIDTH, HEIGHT))
    pixels = picture.load()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            grain = (x * 7 + y * 13) % 9 - 4
            pixels[x, y] = (min(255, x * 4 + grain + 2), min(255, y * 5 + 3),
                            max(0, 230 - x * 2 - y + grain))
    pixels[0, 0] = (255, 255, 255)
    return picture


def exif_with_orientation(orientation):
    exif = Image.Exif()
    exif[0x0112] = orientation
    return exif.tobytes()


def png_chunk(kind, data):
    import struct
    import zlib
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def with_chunks(png, chunks):
    """The chunks put after the header chunk, where colour chunks stand."""
    return png[:33] + b"".join(chunks) + png[33:]


def with_coded_colours(avif, primaries, transfer):
    """The file's nclx box made to name other primaries and transfer."""
    at = avif.index(b"colrnclx") + 8
    return (avif[:at] + primaries.to_bytes(2, "big") + transfer.to_bytes(2, "big") +
            avif[at + 4:])


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    table = []

    def keep(name, reference, size=(WIDTH, HEIGHT), mean=1, most=6):
        table.append((name, reference, *size, mean, most))

    picture = photo()
    for orientation in range(1, 9):
        name = f"orientation-{orientation}.jpg"
        picture.save(os.path.join(folder, name), quality=95, subsampling=0,
                     exif=exif_with_orientation(orientation))
        keep(name, "chromium", (HEIGHT, WIDTH) if orientation >= 5 else (WIDTH, HEIGHT))
    picture.save(os.path.join(folder, "orientation-6.png"), exif=exif_with_orientation(6))
    keep("orientation-6.png", "chromium", (HEIGHT, WIDTH))
    picture.save(os.path.join(folder, "orientation-6-ignored.webp"), lossless=True,
                 exif=exif_with_orientation(6))
    keep("orientation-6-ignored.webp", "chromium")

    for profile, icc in PROFILES.items():
        picture.save(os.path.join(folder, f"{profile}.jpg"), quality=95, subsampling=0,
                     icc_profile=icc)
        picture.save(os.path.join(folder, f"{profile}.png"), icc_profile=icc)
        picture.save(os.path.join(folder, f"{profile}.webp"), lossless=True, icc_profile=icc)
        for kind in ("jpg", "png", "webp"):
            keep(f"{profile}.{kind}", "chromium")
    # A profile of the wrong kind, grey on colour, is left out.
    picture.save(os.path.join(folder, "grey-profile-on-colour.jpg"), quality=95, subsampling=0,
                 icc_profile=GREY_PROFILES["linear"])
    keep("grey-profile-on-colour.jpg", "chromium")
    # CMYK as Adobe's programs store it, with a CMYK profile (ghostscript's, from libgs-common).
    with open("/usr/share/color/icc/ghostscript/default_cmyk.icc", "rb") as cmyk:
        picture.convert("CMYK").save(os.path.join(folder, "cmyk.jpg"), quality=95,
                                     icc_profile=cmyk.read())
    # Little CMS's pipeline and Chromium's clip colours past sRGB's edge a little apart, and
    # near 0 sRGB's curve makes a level of difference in light a dozen in the page.
    keep("cmyk.jpg", "chromium", mean=2, most=14)
    grey = picture.convert("L")
    for profile, icc in GREY_PROFILES.items():
        grey.save(os.path.join(folder, f"grey-{profile}.jpg"), quality=95, icc_profile=icc)
        keep(f"grey-{profile}.jpg", "chromium")

    plain = io.BytesIO()
    picture.save(plain, "PNG")
    gamma = lambda value: png_chunk(b"gAMA", value.to_bytes(4, "big"))
    adobe = png_chunk(b"cHRM", b"".join(round(v * 100000).to_bytes(4, "big") for v in (
        0.3127, 0.3290, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06)))
    for name, chunks in {"gamma-1.0.png": [gamma(100000)], "gamma-2.2.png": [gamma(45455)],
                         "gamma-0.5.png": [gamma(50000)],
                         "primaries-and-gamma.png": [gamma(45455), adobe],
                         "primaries-alone.png": [adobe]}.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(with_chunks(plain.getvalue(), chunks))
        keep(name, "chromium")

    deep = picture.convert("RGB")
    # 16 bits: ImageMagick writes the same picture at 16 bits a sample.
    deep.save(os.path.join(folder, "eight-bits.png"))
    subprocess.run(["convert", os.path.join(folder, "eight-bits.png"), "-depth", "16",
                    "PNG48:" + os.path.join(folder, "sixteen-bits.png")], check=True)
    os.remove(os.path.join(folder, "eight-bits.png"))
    keep("sixteen-bits.png", "chromium")

    second = Image.new("RGB", (WIDTH, HEIGHT), (0, 0, 0))
    # The first frame lasts ten minutes, longer than the test, so that a screenshot taken late
    # still shows it.
    frames = [600000, 100]
    picture.save(os.path.join(folder, "animated.gif"), save_all=True, append_images=[second],
                 duration=frames, loop=0)
    keep("animated.gif", "chromium")
    picture.save(os.path.join(folder, "animated.webp"), save_all=True, append_images=[second],
                 duration=frames, lossless=True)
    keep("animated.webp", "chromium")

    source = os.path.join(folder, "source.png")
    picture.save(source)
    # Chromium shows AVIF; HEIC it does not.
    for name, reference in (("photo.avif", "chromium"), ("photo.heic", "library")):
        subprocess.run(["convert", source, "-quality", "95", os.path.join(folder, name)],
                       check=True)
        keep(name, reference)
    # Coded primaries and transfer in AVIF's nclx box: Display P3, and BT.2020 with PQ, a picture
    # of high dynamic range.
    with open(os.path.join(folder, "photo.avif"), "rb") as avif:
        coded = avif.read()
    # Display P3's greens reach past sRGB's, where a level's difference in decoding becomes a
    # dozen near 0; Chromium's tone mapping of PQ is only approached.
    for name, primaries, transfer, mean, most in (("p3-coded.avif", 12, 13, 1, 12),
                                                  ("pq-coded.avif", 9, 16, 4, 40)):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(with_coded_colours(coded, primaries, transfer))
        keep(name, "chromium", mean=mean, most=most)
    # TIFF, which Chromium does not show either, as a scanner writes it.
    subprocess.run(["convert", source, "-compress", "lzw", os.path.join(folder, "scan.tif")],
                   check=True)
    keep("scan.tif", "library")
    # JPEG XL, which Chromium shows: coded in the format's own colours and losslessly in a
    # profile's, turned, grey, animated.
    jpeg_xl = {"photo.jxl": ("source.png", ["-d", "1"]),
               "adobe-lossless.jxl": ("adobe.png", ["-d", "0"]),
               "p3.jxl": ("p3.png", ["-d", "1"]),
               "orientation-6.jxl": ("orientation-6.jpg", []),
               "grey-linear.jxl": ("grey-linear.jpg", ["-d", "1", "--lossless_jpeg=0"]),
               "animated.jxl": ("animated.gif", [])}
    for name, (made_from, options) in jpeg_xl.items():
        subprocess.run(["cjxl", os.path.join(folder, made_from), os.path.join(folder, name),
                        *options], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        keep(name, "chromium", (HEIGHT, WIDTH) if "orientation-6" in name else (WIDTH, HEIGHT))
    os.remove(source)

    for row in table:
        print(*row)


if __name__ == "__main__":
    main()
