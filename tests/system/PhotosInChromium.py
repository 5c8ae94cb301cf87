#!/usr/bin/python3
"""Each photo file's page for today against the file itself as Chromium shows it (an <img> at its
natural size), or against the format's own decoder where Chromium shows no such format: at most
1 level apart on average and 6 at most, in every channel, unless the table gives other bounds. HEIC and TIFF, which Chromium does not
show, are held to their libraries' own tools: heif-convert, and ImageMagick through libtiff.

    PhotosInChromium.py FOLDER CONVERTER CHROMIUM     (after PhotoFiles.py FOLDER > FOLDER/table)

The files and the pages are each laid out on one grid, the pages in frames, so that Chromium is
started twice whatever the number of files."""
import os
import subprocess
import sys

from PIL import Image, ImageChops, ImageStat

CELL = 80  # the grid's pitch, wider than any picture
COLUMNS = 8


def place(index):
    return (index % COLUMNS) * CELL, (index // COLUMNS) * CELL


def grid(folder, name, rows, element):
    lines = ["<!DOCTYPE html><body style=margin:0>"]
    for index, row in enumerate(rows):
        left, top = place(index)
        lines.append(f"<div style='position:absolute;left:{left}px;top:{top}px'>"
                     f"{element(row)}</div>")
    path = os.path.join(folder, name)
    with open(path, "w") as out:
        out.write("\n".join(lines))
    return path


def shot(chromium, folder, page, rows):
    out = page + ".png"
    height = ((len(rows) + COLUMNS - 1) // COLUMNS) * CELL
    env = dict(os.environ, HOME=folder, XDG_CONFIG_HOME=os.path.join(folder, "config"),
               XDG_CACHE_HOME=os.path.join(folder, "cache"))
    subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update",
                    "--disable-sync", "--hide-scrollbars", "--force-color-profile=srgb",
                    "--allow-file-access-from-files",
                    f"--window-size={COLUMNS * CELL},{height}",
                    "--user-data-dir=" + os.path.join(folder, "profile"),
                    "--screenshot=" + out, "file://" + page],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, timeout=120,
                   check=True)
    return Image.open(out).convert("RGB")


def main():
    folder, converter, chromium = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    rows = []
    with open(os.path.join(folder, "table")) as table:
        for line in table:
            name, reference, width, height, mean, most = line.split()
            rows.append((name, reference, int(width), int(height), float(mean), int(most)))
    for name, *_ in rows:
        subprocess.run([converter, os.path.join(folder, name), "-o",
                        os.path.join(folder, name + ".html")], check=True)
    files = shot(chromium, folder, grid(folder, "files.html", rows,
                                        lambda row: f"<img src='{row[0]}'>"), rows)
    pages = shot(chromium, folder, grid(
        folder, "pages.html", rows,
        lambda row: f"<iframe src='{row[0]}.html' width={row[2]} height={row[3]} "
                    "frameborder=0 scrolling=no style='display:block'></iframe>"), rows)
    failures = 0
    for index, (name, reference, width, height, bound, bound_most) in enumerate(rows):
        left, top = place(index)
        box = (left, top, left + width, top + height)
        page = pages.crop(box)
        if reference == "chromium":
            shown = files.crop(box)
        else:
            decoded = os.path.join(folder, name + ".reference.png")
            tool = (["heif-convert", os.path.join(folder, name), decoded]
                    if name.endswith(".heic") else
                    ["convert", os.path.join(folder, name), "PNG24:" + decoded])
            subprocess.run(tool, check=True, stdout=subprocess.DEVNULL)
            shown = Image.open(decoded).convert("RGB")
        difference = ImageChops.difference(page, shown)
        mean = max(ImageStat.Stat(difference).mean)
        most = max(high for _, high in difference.getextrema())
        verdict = "ok" if mean <= bound and most <= bound_most else "DIFFERS"
        print(f"{name:28} {reference:8} mean {mean:5.2f} max {most:3} {verdict}")
        failures += verdict != "ok"
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
