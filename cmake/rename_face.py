"""Gives a subset face a family name of its own.

The Open Font License reserves the name "Liberation" for the faces as their
authors made them; a subset is a modified version, so it is carried under
another name:
  python3 rename_face.py IN.ttf OUT.ttf "Kestu Serif" Bold
"""
import sys

from fontTools.ttLib import TTFont


def main():
    source, output, family, style = sys.argv[1:5]
    # The head table keeps the original's modification time: a face stamped
    # with the build's time would make two builds of one tree differ.
    face = TTFont(source, recalcTimestamp=False)
    full = family if style == "Regular" else f"{family} {style}"
    postscript = f"{family.replace(' ', '')}-{style}"
    names = {1: family, 2: style, 3: f"{postscript} subset", 4: full, 6: postscript}
    table = face["name"]
    # Typographic family and style names would name the original again.
    table.names = [record for record in table.names if record.nameID not in (16, 17, 21, 22)]
    for record in table.names:
        if record.nameID in names:
            record.string = names[record.nameID]
    face.save(output)


if __name__ == "__main__":
    main()
