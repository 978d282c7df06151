#!/usr/bin/python3
"""Writes the Noto Sans CJK TC regular and bold faces, taken out of Debian's Noto Sans CJK
collections, as the two font files the planner loads from resources/fonts."""
import os
import sys

from fontTools.ttLib import TTCollection

FAMILY = "Noto Sans CJK TC"
SOURCES = {
    "NotoSansCJKtc-Regular.ttf": "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "NotoSansCJKtc-Bold.ttf": "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
}


def family_name(font):
    for record in font["name"].names:
        if record.nameID == 1 and record.platformID == 3:
            return record.toUnicode()
    return None


def main(target):
    os.makedirs(target, exist_ok=True)
    for file_name, collection_path in SOURCES.items():
        out = os.path.join(target, file_name)
        if os.path.exists(out) and os.path.getmtime(out) >= os.path.getmtime(collection_path):
            continue
        collection = TTCollection(collection_path, lazy=True)
        face = next((f for f in collection.fonts if family_name(f) == FAMILY), None)
        if face is None:
            sys.exit(f"{collection_path} holds no face of the family {FAMILY}")
        temporary = out + ".tmp"
        face.save(temporary)
        os.replace(temporary, out)
        print(f"wrote {out}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/fonts")
