#!/usr/bin/python3
# Shows a page in WebKit (WebKitGTK, the engine of Safari and Apple Mail) and saves what it shows
# as a PNG: WebKitShot.py PAGE SHOT [WIDTH HEIGHT]. The WebView draws on a virtual display of its
# own, whose number Xvfb chooses itself, so that runs at the same time never share one.
import os
import shutil
import subprocess
import sys
import tempfile


def start_display():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
         "-noreset"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as told:
        number = told.readline().strip()
    if not number:
        server.kill()
        sys.exit("WebKitShot: the virtual display did not start")
    os.environ["DISPLAY"] = ":" + number.decode()
    return server


def main():
    page, shot = sys.argv[1], sys.argv[2]
    width = int(sys.argv[3]) if len(sys.argv) > 3 else 500
    height = int(sys.argv[4]) if len(sys.argv) > 4 else 400
    os.environ.pop("WAYLAND_DISPLAY", None)
    page = page[len("file://"):] if page.startswith("file://") else page
    os.environ["GDK_BACKEND"] = "x11"
    # No compositing: the snapshot is drawn by the page's own painter, the same on every machine.
    os.environ["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1"
    # WebKit keeps caches and data in the home folder: one of its own. Mesa, under it, would keep
    # its cache in the home the password database names, whatever HOME says: none.
    home = tempfile.mkdtemp(prefix="webkit-shot-")
    os.environ.update(HOME=home, XDG_CACHE_HOME=os.path.join(home, "cache"),
                      XDG_DATA_HOME=os.path.join(home, "data"),
                      XDG_CONFIG_HOME=os.path.join(home, "config"),
                      MESA_SHADER_CACHE_DISABLE="true")
    server = start_display()
    try:
        return show(page, shot, width, height)
    finally:
        server.kill()
        server.wait()
        shutil.rmtree(home, ignore_errors=True)


def show(page, shot, width, height):
    import gi
    gi.require_version("Gtk", "3.0")
    gi.require_version("WebKit2", "4.1")
    from gi.repository import GLib, Gtk, WebKit2

    outcome = {"error": "the page did not load in 120 s"}
    window = Gtk.OffscreenWindow()
    window.set_default_size(width, height)
    context = WebKit2.WebContext.new_ephemeral()
    view = WebKit2.WebView.new_with_context(context)
    view.set_size_request(width, height)
    window.add(view)
    window.show_all()

    def snapshot_taken(source, result):
        try:
            surface = view.get_snapshot_finish(result)
            surface.write_to_png(shot)
            outcome["error"] = None
        except Exception as error:  # noqa: BLE001 - any failure ends the run with its reason
            outcome["error"] = "no snapshot: " + str(error)
        Gtk.main_quit()

    def load_changed(_, event):
        if event == WebKit2.LoadEvent.FINISHED:
            view.get_snapshot(WebKit2.SnapshotRegion.VISIBLE, WebKit2.SnapshotOptions.NONE, None,
                              snapshot_taken)

    def load_failed(_, event, uri, error):
        outcome["error"] = "cannot load " + uri + ": " + error.message
        Gtk.main_quit()
        return True

    def give_up():
        Gtk.main_quit()
        return False

    view.connect("load-changed", load_changed)
    view.connect("load-failed", load_failed)
    GLib.timeout_add_seconds(120, give_up)
    view.load_uri("file://" + os.path.abspath(page))
    Gtk.main()
    if outcome["error"]:
        sys.stderr.write("WebKitShot: " + outcome["error"] + "\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
