#!/usr/bin/env python3
"""Runs the windowed client twice for a returning player's menu and checks the picture.

  menu_screenshot_check.py CLIENT ASSETS WORKDIR
      A first signed-in run (the tutorial's mark stored), then a second windowed run on the
      same data folder, a returning player: a 1280x720 picture of the menu, its dark header bar
      with the white title across the top and the start page's white caption in the middle.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screenshot_check import read_png  # noqa: E402


def checked(done, name):
    out = done.stdout
    if done.returncode != 0 or "AddressSanitizer" in out or "runtime error" in out or "[Exception]" in out:
        print(out)
        raise SystemExit(f"{name}: the client failed (exit code {done.returncode})")


def check_menu(client, assets, workdir):
    data = os.path.join(workdir, "menu-data")
    png = os.path.join(workdir, "menu.png")
    shutil.rmtree(data, ignore_errors=True)
    if os.path.exists(png):
        os.remove(png)
    common = ["--assets", assets, "--data", data, "--auto-login", "Rook", "--frames", "1500"]
    pipe = dict(stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    checked(subprocess.run([client] + common, **pipe), "first start")
    second = subprocess.run([client, "--window", "--screenshot", png] + common, **pipe)
    checked(second, "returning player")
    if "(LoginAutoPlayer) The menu is loaded" not in second.stdout:
        print(second.stdout)
        raise SystemExit("the returning player's start did not reach the menu")
    width, height, pixels = read_png(png)
    if (width, height) != (1280, 720):
        raise SystemExit(f"menu: the picture is {width}x{height}, expected 1280x720")
    header = [pixels[y * width + x] for y in range(0, 60) for x in range(0, width, 2)]
    dark = sum(max(p) < 40 for p in header)
    title = sum(min(p) >= 200 for p in header)
    middle = [pixels[y * width + x] for y in range(300, 440) for x in range(420, 860)]
    caption = sum(min(p) >= 200 for p in middle)
    print(f"menu: {png}; header dark {dark} of {len(header)}, title {title}, caption {caption}")
    if dark < len(header) // 2:
        raise SystemExit("no header bar across the top of the menu")
    if title < 100:
        raise SystemExit("no title in the menu's header")
    if caption < 100:
        raise SystemExit("no start page caption in the middle of the menu")


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    client, assets, workdir = sys.argv[1:]
    os.makedirs(workdir, exist_ok=True)
    check_menu(client, assets, workdir)


if __name__ == "__main__":
    main()
