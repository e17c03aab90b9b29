"""The step every asset generator ends with: write what changed, or with --check only name it."""

import os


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
