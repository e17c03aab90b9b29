#!/usr/bin/env python3
"""Runs the windowed client for a screenshot and checks what the picture holds.

  screenshot_check.py loading   CLIENT ASSETS WORKDIR
      One run of 120 frames from a fresh data folder: a 1280x720 picture of the loading
      screen (its background covering most of it, its slider and its white text on it).
  screenshot_check.py languages CLIENT ASSETS WORKDIR
      Three runs of 90 frames from fresh data folders, two under LANG=C and one under
      LANG=ar_EG.UTF-8: each a 1280x720 picture of more than one colour; the two LANG=C
      pictures are the same and the Arabic one differs from them, in the loading screen's
      caption only.
  screenshot_check.py offline-match CLIENT ASSETS WORKDIR
      The developer start of a phone-shaped offline match: a fresh data folder, --platform
      Mobile, --window-size 1560x720, --frame-step 0.05, --auto-login Dev, --offline-match
      FreeForAll Subway, 450 frames (22.5 s of game time; the match scene is in place well
      before): exit code 0, the search for that match after the sign-in, and a 1560x720
      picture of the match scene (many colours, not the loading screen).
  screenshot_check.py mobile-hud CLIENT ASSETS WORKDIR
      The same developer start for 900 frames (45 s of game time: the selection screen clicked
      through, the operator spawned): exit code 0 and a 1560x720 picture of more than one
      colour, the laid-out touch HUD over the match scene: the fire stick drawn as outlines with
      the scene between them, and no solid white block of 40x40 pixels anywhere.
  screenshot_check.py click-notice CLIENT ASSETS WORKDIR
      Two runs of 400 frames from fresh data folders in a 1280x720 window (the screen's
      resolution is larger), each with an input script of window pixels: a click beside the
      first-start notice's "I UNDERSTAND" button leaves the notice (its blue button) in the
      picture, a click on the button takes it away.
  screenshot_check.py tap-notice CLIENT ASSETS WORKDIR
      The same two runs on a phone (--platform Mobile), with taps instead of clicks.
  screenshot_check.py sign-in-by-mouse CLIENT ASSETS WORKDIR
      A fresh data folder's windowed start: the picture shows the notice over the login
      screen (the notice's button, the START button, the title's white text); a second run
      signs in offline with the mouse and the keyboard alone (the notice, START, the terms'
      ACCEPT, the name field, "Rook" typed, CONFIRM) and goes on to the tutorial.
  screenshot_check.py sign-in-window CLIENT ASSETS WORKDIR
      With a backend address set (a copy of the assets whose backend settings name an
      unreachable loopback port), the notice then START show the sign-in window with the
      Linux buttons: the blue guest button (and, in developer builds, the developer sign-in).
"""
import json
import os
import shutil
import subprocess
import sys
import zlib

BACKGROUND = (18, 23, 33)
SLIDER = [(51, 59, 77), (242, 158, 41)]  # the track and the fill


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos + 8 <= len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            depth, colour = body[8], body[9]
            if depth != 8 or colour not in (2, 6):
                raise SystemExit(f"{path}: 8-bit RGB or RGBA expected (depth {depth}, colour type {colour})")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    pixels = [tuple(row[x * channels:x * channels + 3]) for row in rows for x in range(width)]
    return width, height, pixels


def near(p, q, tolerance=10):
    return all(abs(a - b) <= tolerance for a, b in zip(p, q))


def run(client, assets, workdir, name, frames, lang, extra=(), size=(1280, 720), expect=None, one_colour=False):
    data = os.path.join(workdir, name + "-data")
    png = os.path.join(workdir, name + ".png")
    shutil.rmtree(data, ignore_errors=True)
    if os.path.exists(png):
        os.remove(png)
    env = dict(os.environ)
    for k in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):
        env.pop(k, None)
    env["LANG"] = lang
    done = subprocess.run([client, "--frames", str(frames), "--assets", assets, "--data", data, "--screenshot", png,
                           *extra], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    out = done.stdout
    if done.returncode != 0 or "AddressSanitizer" in out or "runtime error" in out or "[Exception]" in out:
        print(out)
        raise SystemExit(f"{name}: the client failed (exit code {done.returncode})")
    if expect and expect not in out:
        print(out)
        raise SystemExit(f"{name}: the log does not say: {expect}")
    width, height, pixels = read_png(png)
    if (width, height) != size:
        raise SystemExit(f"{name}: the picture is {width}x{height}, expected {size[0]}x{size[1]}")
    if not one_colour and len(set(pixels[::97])) < 2:
        raise SystemExit(f"{name}: the picture is one colour")
    print(f"{name}: {png} ({width}x{height}, LANG={lang})")
    return pixels


def check_loading(client, assets, workdir):
    pixels = run(client, assets, workdir, "loading-screen", 120, "C")
    total = len(pixels)
    background = sum(near(p, BACKGROUND) for p in pixels)
    slider = sum(any(near(p, s) for s in SLIDER) for p in pixels)
    text = sum(min(p) >= 200 for p in pixels)
    print(f"background {background}, slider {slider}, text {text} of {total} pixels")
    if background < total // 2:
        raise SystemExit("the loading screen's background does not cover the picture")
    if slider < 5000:
        raise SystemExit("no slider on the loading screen")
    if text < 300:
        raise SystemExit("no text on the loading screen")


def check_languages(client, assets, workdir):
    first = run(client, assets, workdir, "lang-c-1", 90, "C")
    second = run(client, assets, workdir, "lang-c-2", 90, "C")
    arabic = run(client, assets, workdir, "lang-ar", 90, "ar_EG.UTF-8")
    same = sum(a != b for a, b in zip(first, second))
    if same:
        raise SystemExit(f"two runs under LANG=C differ in {same} pixels")
    differing = [i for i, (a, b) in enumerate(zip(first, arabic)) if a != b]
    if not differing:
        raise SystemExit("the Arabic run draws the same picture as LANG=C")
    rows = sorted({i // 1280 for i in differing})
    print(f"the Arabic picture differs in {len(differing)} pixels, rows {rows[0]}-{rows[-1]}")
    # Only the caption changes language; the progress line's texts are the same in both.
    if rows[0] < 290 or rows[-1] > 380:
        raise SystemExit("the pictures differ outside the caption")


def check_offline_match(client, assets, workdir):
    extra = ["--platform", "Mobile", "--window-size", "1560x720", "--frame-step", "0.05", "--auto-login", "Dev",
             "--offline-match", "FreeForAll", "Subway", "--window"]
    pixels = run(client, assets, workdir, "offline-match", 450, "C", extra, (1560, 720),
                 "Searching for the offline match FreeForAll on Subway after the sign-in")
    total = len(pixels)
    background = sum(near(p, BACKGROUND) for p in pixels)
    colours = len(set(pixels[::7]))
    print(f"loading-screen background {background} of {total} pixels, {colours} colours sampled")
    if background > total // 10:
        raise SystemExit("the picture is still the loading screen")
    if colours < 50:
        raise SystemExit("too few colours for a drawn match scene")


def check_mobile_hud(client, assets, workdir):
    extra = ["--platform", "Mobile", "--window-size", "1560x720", "--frame-step", "0.05", "--auto-login", "Dev",
             "--offline-match", "FreeForAll", "Subway", "--window"]
    pixels = run(client, assets, workdir, "mobile-hud", 900, "C", extra, (1560, 720))
    # The fire stick, from the top: its 300x300 area centred near (1340, 505). Drawn from its ring
    # textures it is a few white outlines with the scene between them; a control without textures
    # would be a solid white (or one-colour) block there.
    box = [pixels[y * 1560 + x] for y in range(385, 625) for x in range(1220, 1460)]
    white = sum(min(p) >= 230 for p in box)
    colours = len(set(box))
    print(f"fire stick area: {white} white of {len(box)} pixels, {colours} colours")
    if not len(box) // 100 <= white <= len(box) // 2:
        raise SystemExit("the fire stick is not drawn as white outlines over the scene")
    if colours < 20:
        raise SystemExit("too few colours in the fire stick's area for the scene to show through it")
    # Every control draws outlines and glyphs: no solid white block of 40x40 pixels anywhere (a
    # graphic left without its picture fills its whole rectangle).
    square = solid_white_square(pixels, 1560, 720, 40)
    if square:
        raise SystemExit(f"a solid white square of 40x40 pixels at {square} (from the top left)")


def solid_white_square(pixels, width, height, side):
    """The top-left corner of a side x side block of white pixels, or None."""
    # Per column, the run of white pixels ending at the current row; a row's runs of at least
    # side that stand side by side for side columns make a block.
    runs = [0] * width
    for y in range(height):
        row = pixels[y * width:(y + 1) * width]
        across = 0
        for x in range(width):
            runs[x] = runs[x] + 1 if min(row[x]) >= 230 else 0
            across = across + 1 if runs[x] >= side else 0
            if across >= side:
                return (x - side + 1, y - side + 1)
    return None


NOTICE_BUTTON = (56, 115, 217)
# The notice's button in window pixels, origin bottom left (the scripts' convention): drawn over
# x 567..714 and, from the top, y 394..431 of the 1280x720 window.
NOTICE_BUTTON_AT = (640, 720 - 412)
BESIDE_THE_BUTTON = (640, 720 - 300)  # on the notice's text


def notice_buttons(pixels, width=1280):
    return sum(near(pixels[y * width + x], NOTICE_BUTTON) for y in range(394, 432) for x in range(567, 715))


def press_script(workdir, name, at, touch):
    x, y = at
    if touch:
        events = [{"t": 3, "type": "touchBegin", "id": 0, "x": x, "y": y},
                  {"t": 3.2, "type": "touchEnd", "id": 0, "x": x, "y": y}]
    else:
        events = [{"t": 3, "type": "mouseMove", "x": x, "y": y}, {"t": 3.1, "type": "mouseDown", "button": 0},
                  {"t": 3.2, "type": "mouseUp", "button": 0}]
    path = os.path.join(workdir, name + ".json")
    with open(path, "w") as f:
        json.dump(events, f)
    return path


def check_notice(client, assets, workdir, touch):
    kind = "tap" if touch else "click"
    extra = ["--window"] + (["--platform", "Mobile"] if touch else [])
    beside = press_script(workdir, kind + "-beside", BESIDE_THE_BUTTON, touch)
    pixels = run(client, assets, workdir, kind + "-beside", 400, "C", extra + ["--input-script", beside])
    shown = notice_buttons(pixels)
    print(f"{kind} beside the button: {shown} button pixels")
    if shown < 3000:
        raise SystemExit(f"no notice after a {kind} beside its button")
    on = press_script(workdir, kind + "-on", NOTICE_BUTTON_AT, touch)
    pixels = run(client, assets, workdir, kind + "-on", 400, "C", extra + ["--input-script", on], one_colour=True)
    shown = notice_buttons(pixels)
    print(f"{kind} on the button: {shown} button pixels")
    if shown:
        raise SystemExit(f"the notice stays after a {kind} on its button")


START_BUTTON = (242, 158, 41)
# Window pixels, origin bottom left: the notice's button, START, the terms' ACCEPT, the name
# field and the name window's CONFIRM of the 1280x720 window.
SIGN_IN_CLICKS = [(3, (640, 308)), (4, (640, 207)), (5, (553, 273)), (6, (640, 370)), (7.5, (640, 293))]


def check_sign_in_by_mouse(client, assets, workdir):
    pixels = run(client, assets, workdir, "login-screen", 300, "C", ["--window"])
    notice = notice_buttons(pixels)
    start = sum(near(pixels[y * 1280 + x], START_BUTTON) for y in range(481, 545) for x in range(500, 780))
    title = sum(min(p) >= 230 for p in pixels[150 * 1280:225 * 1280])
    print(f"notice button {notice}, START {start}, title {title} pixels")
    if notice < 3000:
        raise SystemExit("no notice over the login screen")
    if start < 10000:
        raise SystemExit("no START button on the login screen")
    if title < 2000:
        raise SystemExit("no title on the login screen")
    events = []
    for t, (x, y) in SIGN_IN_CLICKS:
        events += [{"t": t, "type": "mouseMove", "x": x, "y": y}, {"t": t + 0.1, "type": "mouseDown", "button": 0},
                   {"t": t + 0.2, "type": "mouseUp", "button": 0}]
    events.append({"t": 6.6, "type": "text", "text": "Rook"})
    # A script lists its events in time order (one going back in time is refused).
    events.sort(key=lambda e: e["t"])
    script = os.path.join(workdir, "sign-in.json")
    with open(script, "w") as f:
        json.dump(events, f)
    run(client, assets, workdir, "signed-in", 600, "C", ["--window", "--input-script", script],
        expect="Loading into Tutorial...")


GUEST_BUTTON_ROWS = (313, 355)
GUEST_BUTTON_COLUMNS = (527, 754)


def check_sign_in_window(client, assets, workdir):
    online = os.path.join(workdir, "assets-online")
    shutil.rmtree(online, ignore_errors=True)
    shutil.copytree(assets, online)
    settings_path = os.path.join(online, "backend", "backend_settings.json")
    with open(settings_path) as f:
        settings = json.load(f)
    settings["backendAddress"] = "http://127.0.0.1:9"
    with open(settings_path, "w") as f:
        json.dump(settings, f)
    events = []
    for t, (x, y) in SIGN_IN_CLICKS[:2]:
        events += [{"t": t, "type": "mouseMove", "x": x, "y": y}, {"t": t + 0.1, "type": "mouseDown", "button": 0},
                   {"t": t + 0.2, "type": "mouseUp", "button": 0}]
    script = os.path.join(workdir, "to-sign-in.json")
    with open(script, "w") as f:
        json.dump(events, f)
    pixels = run(client, online, workdir, "sign-in-window", 450, "C", ["--window", "--input-script", script])
    guest = sum(near(pixels[y * 1280 + x], NOTICE_BUTTON) for y in range(*GUEST_BUTTON_ROWS)
                for x in range(*GUEST_BUTTON_COLUMNS))
    print(f"guest button {guest} pixels")
    if guest < 5000:
        raise SystemExit("no guest button in the sign-in window")


def main():
    checks = {"loading": check_loading, "languages": check_languages, "offline-match": check_offline_match,
              "mobile-hud": check_mobile_hud,
              "click-notice": lambda c, a, w: check_notice(c, a, w, False),
              "tap-notice": lambda c, a, w: check_notice(c, a, w, True),
              "sign-in-by-mouse": check_sign_in_by_mouse, "sign-in-window": check_sign_in_window}
    if len(sys.argv) != 5 or sys.argv[1] not in checks:
        raise SystemExit(__doc__)
    mode, client, assets, workdir = sys.argv[1:]
    os.makedirs(workdir, exist_ok=True)
    checks[mode](client, assets, workdir)


if __name__ == "__main__":
    main()
