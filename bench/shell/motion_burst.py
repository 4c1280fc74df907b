#!/usr/bin/env python3
"""A burst of screenshots of the moving wallpaper (Ken Burns) to show the motion is even:
glimgate on a 1920x1080 Xvfb (with dwm) with the cairo renderer and a textured 3840x2160
JPEG; from 12 s after start, a strip beside the card is read straight from the X server every
INTERVAL seconds, and per shot the picture's shift against the first one is found in whole
pixels by matching brightness profiles. Also prints the greeter's CPU over the burst.

Usage: bench/shell/motion_burst.py [build-dir] OUT_DIR [--frames=N] [--interval=SECONDS]
The strips are kept in OUT_DIR as frame-NN.png, with one whole screen as screen.png."""

import ctypes
import ctypes.util

import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ARGS = [a for a in sys.argv[1:] if not a.startswith("--")]
OPTIONS = dict(a[2:].split("=", 1) for a in sys.argv[1:] if a.startswith("--") and "=" in a)
BUILD = os.path.abspath(ARGS[0]) if len(ARGS) > 1 else os.path.join(ROOT, "build")
OUT = os.path.abspath(ARGS[-1])
FRAMES = int(OPTIONS.get("frames", 40))
INTERVAL = float(OPTIONS.get("interval", 0.1))
STRIP = (40, 200, 360, 680)  # x0, y0, x1, y1: left of the card, clear of the clock
SEARCH = 24  # largest shift looked for, in pixels


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Grabber:
    """Reads the strip's pixels from the X server (BGRX rows), fast enough for many shots a second."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(display.encode())
        self.root = self.x11.XDefaultRootWindow(self.display)

    def strip(self):
        x0, y0, x1, y1 = STRIP
        image = self.x11.XGetImage(self.display, self.root, x0, y0, x1 - x0, y1 - y0, 0xFFFFFFFF, 2).contents
        data = ctypes.string_at(image.data, image.bytes_per_line * image.height)
        rows = [data[y * image.bytes_per_line:y * image.bytes_per_line + 4 * image.width]
                for y in range(image.height)]
        self.x11.XFree(image.data)
        return rows


def grey(rows):
    return [[(row[4 * x] + 2 * row[4 * x + 1] + row[4 * x + 2]) // 4 for x in range(len(row) // 4)] for row in rows]


def save_png(rows, path):
    x0, y0, x1, y1 = STRIP
    subprocess.run(["convert", "-size", f"{x1 - x0}x{y1 - y0}", "-depth", "8", "bgra:-", "-alpha", "off", path],
                   input=b"".join(rows), check=True)


def profiles(rows):
    across = [sum(row[x] for row in rows) for x in range(len(rows[0]))]
    down = [sum(row) for row in rows]
    return across, down


def best_shift(reference, moved):
    """The shift s minimising the mean absolute difference of moved[i] against reference[i - s]."""
    def cost(shift):
        pairs = [(moved[i], reference[i - shift]) for i in range(SEARCH, len(moved) - SEARCH)]
        return sum(abs(a - b) for a, b in pairs) / len(pairs)
    return min(range(-SEARCH, SEARCH + 1), key=cost)


def main():
    os.makedirs(OUT, exist_ok=True)
    demo = tempfile.mkdtemp(prefix="glimgate-burst.")
    subprocess.run([os.path.join(ROOT, "tools", "demo", "prepare.sh"), demo], check=True)
    picture = os.path.join(demo, "textured-4k.jpg")
    subprocess.run(["convert", "-size", "3840x2160", "-seed", "7", "plasma:#1d2b4a-#c9835a", "-quality", "92",
                    picture], check=True)
    config = os.path.join(demo, "moving.toml")
    open(config, "w").write(open(os.path.join(demo, "glimgate.toml")).read().replace(
        os.path.join(demo, "wallpaper.jpg"), picture))
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten",
                             "tcp"], stderr=subprocess.DEVNULL, pass_fds=(write_end,))
    os.close(write_end)
    with os.fdopen(read_end) as told:
        display = ":" + told.readline().strip()
    # A window manager gives the greeter the whole screen, as on a login seat.
    wm = subprocess.Popen(["dwm"], env=dict(os.environ, DISPLAY=display), stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    subprocess.run(["xdotool", "key", "alt+b"], env=dict(os.environ, DISPLAY=display), check=False)
    env = dict(os.environ, DISPLAY=display, GLIMGATE_CONFIG=config, GREETD_SOCK=os.path.join(demo, "none"),
               XDG_RUNTIME_DIR=os.path.join(demo, "runtime"), GSK_RENDERER="cairo", NO_COLOR="1")
    env.pop("WAYLAND_DISPLAY", None)
    greeter = subprocess.Popen([os.path.join(BUILD, "src", "glimgate")], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        time.sleep(12)
        grabber = Grabber(display)
        stat = lambda: sum(int(v) for v in open(f"/proc/{greeter.pid}/stat").read().rsplit(")", 1)[1].split()[11:13])
        cpu_before, started = stat(), time.monotonic()
        shots = []
        for index in range(FRAMES):
            time.sleep(max(0.0, started + index * INTERVAL - time.monotonic()))
            shots.append((time.monotonic() - started, grabber.strip()))
        seconds = time.monotonic() - started
        cpu = (stat() - cpu_before) / os.sysconf("SC_CLK_TCK")
        subprocess.run(["import", "-display", display, "-window", "root", os.path.join(OUT, "screen.png")],
                       check=True)
    finally:
        greeter.terminate()
        greeter.wait()
        wm.terminate()
        xvfb.terminate()
    first_across, first_down = profiles(grey(shots[0][1]))
    print(f"{FRAMES} shots of the strip {STRIP} every {INTERVAL} s, shift of the picture against the first (px):")
    previous = (0, 0)
    for index, (taken, rows) in enumerate(shots):
        across, down = profiles(grey(rows))
        shift = (best_shift(first_across, across), best_shift(first_down, down))
        step = (shift[0] - previous[0], shift[1] - previous[1])
        previous = shift
        name = f"frame-{index:02d}.png"
        save_png(rows, os.path.join(OUT, name))
        print(f"  {taken:6.2f} s  x {shift[0]:+3d}  y {shift[1]:+3d}   step {step[0]:+d},{step[1]:+d}  {name}")
    print(f"greeter CPU over the burst: {cpu:.2f} s in {seconds:.1f} s ({100 * cpu / seconds:.1f} % of a core)")


if __name__ == "__main__":
    main()
