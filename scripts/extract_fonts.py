#!/usr/bin/python3
"""Writes the Noto Sans CJK TC regular and bold faces, taken out of Debian's Noto Sans CJK
collections, as the two font files the planner loads from resources/fonts, and copies beside
them the faces drawn for characters those lack (other scripts from fonts-noto-core, emoji from
fonts-symbola). A fallback face that is not installed is left out: the planner then looks in
the system's font folders, and draws a placeholder where no face has a character."""
import os
import shutil
import sys

from fontTools.ttLib import TTCollection

FAMILY = "Noto Sans CJK TC"
SOURCES = {
    "NotoSansCJKtc-Regular.ttf": "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "NotoSansCJKtc-Bold.ttf": "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
}

# The same families, in the same order, as the planner's fallback table (fallback_fonts.cpp).
NOTO_FOLDER = "/usr/share/fonts/truetype/noto"
FALLBACK_FAMILIES = [
    "NotoSansHebrew", "NotoSansArabic", "NotoSansArmenian", "NotoSansSyriac", "NotoSansThaana",
    "NotoSansNKo", "NotoSansDevanagari", "NotoSansBengali", "NotoSansGurmukhi",
    "NotoSansGujarati", "NotoSansOriya", "NotoSansTamil", "NotoSansTelugu", "NotoSansKannada",
    "NotoSansMalayalam", "NotoSansSinhala", "NotoSansThai", "NotoSansLao", "NotoSansMyanmar",
    "NotoSansGeorgian", "NotoSansEthiopic", "NotoSansCherokee", "NotoSansCanadianAboriginal",
    "NotoSansKhmer", "NotoSansMongolian", "NotoSans", "NotoSansSymbols", "NotoSansSymbols2",
    "NotoSansMath",
]
EMOJI = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"


def family_name(font):
    for record in font["name"].names:
        if record.nameID == 1 and record.platformID == 3:
            return record.toUnicode()
    return None


def is_current(out, source):
    return os.path.exists(out) and os.path.getmtime(out) >= os.path.getmtime(source)


def write_cjk_faces(target):
    for file_name, collection_path in SOURCES.items():
        out = os.path.join(target, file_name)
        if is_current(out, collection_path):
            continue
        collection = TTCollection(collection_path, lazy=True)
        face = next((f for f in collection.fonts if family_name(f) == FAMILY), None)
        if face is None:
            sys.exit(f"{collection_path} holds no face of the family {FAMILY}")
        temporary = out + ".tmp"
        face.save(temporary)
        os.replace(temporary, out)
        print(f"wrote {out}")


def copy_fallback_faces(target):
    sources = [os.path.join(NOTO_FOLDER, f"{family}-{weight}.ttf")
               for family in FALLBACK_FAMILIES for weight in ("Regular", "Bold")]
    sources.append(EMOJI)
    for source in sources:
        if not os.path.isfile(source):
            continue  # not every family has a bold face
        out = os.path.join(target, os.path.basename(source))
        if is_current(out, source):
            continue
        temporary = out + ".tmp"
        shutil.copyfile(source, temporary)
        os.replace(temporary, out)
        print(f"wrote {out}")


def main(target):
    os.makedirs(target, exist_ok=True)
    write_cjk_faces(target)
    copy_fallback_faces(target)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/fonts")
