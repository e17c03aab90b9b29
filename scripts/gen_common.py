"""The step every asset generator ends with: write what changed, or with --check only name it;
and the small writers they share (PNG pictures, manifest entries)."""

import os
import struct
import zlib


def png(pixels, w, h):
    """An 8-bit RGBA PNG of w x h from the flat pixel list (rows top first)."""
    raw = b"".join(b"\x00" + bytes(pixels[y * w * 4:(y + 1) * w * 4]) for y in range(h))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    return data + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def write_or_check(assets, outputs, check):
    """outputs maps a path under assets to its bytes or text. Writes each one whose file differs
    (creating folders), or with check only prints it. Returns how many differ."""
    differs = 0
    for rel, data in outputs.items():
        blob = data.encode() if isinstance(data, str) else data
        path = os.path.join(assets, rel)
        old = open(path, "rb").read() if os.path.exists(path) else None
        if old == blob:
            continue
        differs += 1
        if check:
            print("differs: assets/" + rel)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(blob)
            print("written: assets/" + rel)
    return differs


def manifest_with(assets, entries):
    """The manifest's text with these address entries. It keeps one entry per line: the lines of
    these addresses are rewritten where they stand (other generators and authors append after
    them) and missing ones are added after the last entry."""
    import json
    lines = open(os.path.join(assets, "manifest.json")).read().split("\n")
    missing = []
    for a, e in entries.items():
        text = '    "%s": %s' % (a, json.dumps(e))
        at = next((i for i, l in enumerate(lines) if l.strip().startswith('"%s"' % a)), None)
        if at is None:
            missing.append(text)
        else:
            lines[at] = text + ("," if lines[at].rstrip().endswith(",") else "")
    if missing:
        at = max(i for i, l in enumerate(lines) if l.strip().startswith('"'))
        if not lines[at].rstrip().endswith(","):
            lines[at] = lines[at].rstrip() + ","
        lines[at + 1:at + 1] = [m + "," for m in missing[:-1]] + [missing[-1]]
    return "\n".join(lines)
