#!/usr/bin/env python3
"""What a whole install left behind, as text for diff to compare.

    differential_readings.py PREFIX HOME OUT

writes into the folder OUT: drive_c.txt (every entry under drive C:),
links.txt (every shortcut as lnkinfo and exiftool read it), registry.txt (the
hives as the program could have changed them) and home.txt (what was
published into HOME: menus, entries, icons). The side's own places are
written <prefix> and <home>, so that the readings of two sides, each in its
own prefix and home, are the same text where the installs are the same.

Only the differences that must be there are taken out, each below with its
cause; every other difference between setup over our layer and SETUP.EXE
under Wine shows in the diff.
"""
import hashlib
import os
import re
import shlex
import struct
import subprocess
import sys

PREFIX, HOME, OUT = (os.path.abspath(argument) for argument in sys.argv[1:4])


def placeholders(text):
    return text.replace(PREFIX, "<prefix>").replace(HOME, "<home>")


def digest(path):
    with open(path, "rb") as file:
        return hashlib.md5(file.read()).hexdigest()


def walk(root):
    """Every entry below root, sorted, without following symbolic links."""
    entries = []
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            entries.append(os.path.join(folder, name))
    return sorted(entries)


def drive_c_listing():
    lines = []
    root = os.path.join(PREFIX, "drive_c")
    for path in walk(root):
        name = os.path.relpath(path, root)
        if os.path.islink(path):
            lines.append(f"{name} link {placeholders(os.readlink(path))}")
        elif os.path.isdir(path):
            lines.append(f"{name} folder")
        elif name.lower().endswith(".lnk"):
            # A shortcut's size and bytes differ as its fields do (links.txt):
            # Wine's shell link object adds a target ID list and counts the
            # terminating NUL in each string; the header holds times.
            lines.append(f"{name} shortcut")
        else:
            lines.append(f"{name} file {os.path.getsize(path)} {digest(path)}")
    return lines


# lnkinfo's lines that must differ, each with its cause.
LNKINFO_DROPPED = [
    # The header's copy of the target's find data: our shell link object
    # records the target's times, size and attributes, as Windows' does;
    # Wine 8's leaves them all zero. And times differ between any two runs.
    r"Creation time", r"Modification time", r"Access time", r"File size",
    r"File attribute flags", r"Should be archived",
    # lnkinfo 20181227 prints the target's file size here, not the fields;
    # exiftool reads them (Run Window, Hot Key), and its readings are compared.
    r"Show Window value", r"Hot Key value",
    # Each system's own volume serial number for drive C: our layer takes the
    # host device number of the prefix's drive_c; Wine's mount manager its own
    # (4300-0000 here, as "vol c:" under Wine says).
    r"Drive serial number",
    # Wine's shell link object writes the target as a shell item ID list too
    # (My Computer, C:\, the folder, the file); ours writes none: a field of
    # Windows' own link object that ours lacks (LinkInfo carries the path).
    r"Contains a link target identifier",
]

# exiftool's tags (-s names) that must differ: the causes above.
EXIFTOOL_DROPPED = {
    "CreateDate", "AccessDate", "ModifyDate", "TargetFileSize", "FileAttributes",  # the target's find data
    "DriveSerialNumber",  # each system's volume serial
    "Flags",  # names the ID list
    "TargetFileDOSName",  # read from the ID list
}


def lnkinfo_reading(path):
    output = subprocess.run(["lnkinfo", path], capture_output=True, text=True, check=False).stdout
    # The ID list's own section, from its heading to the end.
    output = output.split("Link target identifier:")[0]
    kept = []
    for line in output.splitlines():
        field = line.strip().split(":")[0].strip()
        if line.startswith("lnkinfo ") or any(re.match(dropped, field) for dropped in LNKINFO_DROPPED):
            continue
        kept.append(line.rstrip())
    while kept and not kept[-1]:
        kept.pop()
    return kept


def exiftool_reading(path):
    output = subprocess.run(["exiftool", "-s", "-LNK:all", path], capture_output=True, text=True, check=False).stdout
    kept = []
    for line in output.splitlines():
        tag = line.split(":")[0].strip()
        if tag not in EXIFTOOL_DROPPED:
            kept.append("exiftool " + line.strip())
    return kept


def link_readings():
    lines = []
    for root in (os.path.join(PREFIX, "drive_c"), HOME):
        for path in walk(root):
            if path.lower().endswith(".lnk") and os.path.isfile(path) and not os.path.islink(path):
                lines.append("== " + placeholders(path))
                lines += [placeholders(line) for line in lnkinfo_reading(path) + exiftool_reading(path)]
    return lines


def hive_keys(path):
    """The keys of a Wine hive file with their value lines, times left out."""
    keys = {}
    current = None
    with open(path, encoding="utf-8", errors="surrogateescape") as file:
        for line in file:
            line = line.rstrip("\n")
            if line.startswith("["):
                # "[key] SECONDS" and "#time=": when Wine's server last saved the key.
                current = line[: line.rindex("]") + 1]
                keys[current] = []
            elif current is not None and line and not line.startswith("#time="):
                keys[current].append(line)
    return keys


def registry_listing():
    lines = []
    for hive in ("system.reg", "user.reg", "userdef.reg"):
        for key, values in sorted(hive_keys(os.path.join(PREFIX, hive)).items()):
            # Wine enumerates the machine's devices again at each start of its
            # server (HKLM\System: device classes, monitors, drivers' dates),
            # and its network cards (an empty key dropped): a Wine start does
            # that, whatever program it runs; setup starts no Wine.
            if hive == "system.reg" and (key.startswith("[System\\\\")
                                         or key == "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\NetworkCards]"):
                continue
            # Wine's menu builder records each file it published, to take
            # it away with the shortcut later; our layer keeps no record.
            if hive == "user.reg" and key == "[Software\\\\Wine\\\\MenuFiles]":
                values = []
            lines.append(f"{hive} {key}")
            lines += ["  " + value for value in values]
    return lines


def png_size(path):
    with open(path, "rb") as file:
        header = file.read(24)
    width, height = struct.unpack(">II", header[16:24])
    return f"{width}x{height}"


def png_pixels(path):
    """The icon's pixels (RGBA), which both sides draw from calendar.exe."""
    pixels = subprocess.run(["convert", path, "rgba:-"], capture_output=True, check=False).stdout
    return hashlib.md5(pixels).hexdigest()


def icon_reading(name):
    """An entry's icon: a theme name as it is; a picture written beside the
    entry by the sizes and pixels of its images. Each shell names the
    pictures in its own way (ours wine-<program>-<hash>, Wine's
    <hash>_<name>.<index>) and encodes them in its own way."""
    folder = os.path.join(HOME, ".local/share/icons/hicolor")
    images = []
    if os.path.isdir(folder):
        for size in sorted(os.listdir(folder)):
            path = os.path.join(folder, size, "apps", name + ".png")
            if os.path.isfile(path):
                images.append(f"{png_size(path)} {png_pixels(path)}")
    return "picture " + ", ".join(images) if images else name


def unescape(value):
    """A desktop entry's string value: \\s \\n \\t \\r \\\\ as the format has them. Wine
    writes a backslash in Comment unescaped (C:\\Kestu); kept as it is."""
    return re.sub(r"\\([sntr\\])", lambda match: {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}[match[1]],
                  value)


def entry_reading(path):
    keys = {}
    group = None
    with open(path, encoding="utf-8") as file:
        for line in file:
            line = line.rstrip("\n")
            if line.startswith("["):
                group = line
            elif "=" in line and group == "[Desktop Entry]":
                key, value = line.split("=", 1)
                keys[key] = unescape(value)
    # Our entries name the wine command every Wine package has; Debian's Wine
    # writes the name of its own loader, wine-stable. The argument vector is
    # compared as a launcher splits it: quoting differs (ours quotes the
    # path, Wine's escapes its blanks).
    if "Exec" in keys:
        argv = shlex.split(keys["Exec"])
        argv = ["<wine>" if word in ("wine", "wine-stable") else word for word in argv]
        keys["Exec"] = " | ".join(argv)
    # TryExec=wine hides our entries where Wine is not installed; Wine's
    # menu builder writes none.
    keys.pop("TryExec", None)
    # A document: ours shows the desktop's generic text icon, Wine's shows
    # none (it finds no icon in a text file).
    if keys.get("Icon") == "text-x-generic":
        keys.pop("Icon")
    if "Icon" in keys:
        keys["Icon"] = icon_reading(keys["Icon"])
    return [f"  {key}={placeholders(value)}" for key, value in sorted(keys.items())]


def menu_reading(path):
    """A menu fragment by its elements, one a line, nested by indent: both
    shells write the same elements, laid out differently."""
    import xml.dom.minidom
    document = xml.dom.minidom.parse(path)
    lines = []
    if document.doctype is not None:
        lines.append(f"  doctype {document.doctype.name} {document.doctype.publicId} {document.doctype.systemId}")

    def visit(element, depth):
        text = "".join(child.data for child in element.childNodes if child.nodeType == child.TEXT_NODE).strip()
        lines.append("  " * depth + element.tagName + (" " + text if text else ""))
        for child in element.childNodes:
            if child.nodeType == child.ELEMENT_NODE:
                visit(child, depth + 1)

    visit(document.documentElement, 1)
    return lines


def home_listing():
    """One block of lines an entry, in the order of the entries' names."""
    blocks = []
    for path in walk(HOME):
        lines = []
        blocks.append(lines)
        name = os.path.relpath(path, HOME)
        if name.startswith(".local/share/icons/"):
            continue  # read with the entries that name them
        if name == ".cache" or name.startswith(".cache/"):
            # Caches of the libraries a program uses (fontconfig's, where the
            # machine's own is out of date, as Wine reads the fonts), not
            # what the install leaves.
            continue
        if name.startswith(".local/share/mime"):
            # Wine's menu builder makes the folder of its file-type
            # associations each time it runs, whatever it publishes.
            continue
        if os.path.islink(path):
            lines.append(f"{name} link {placeholders(os.readlink(path))}")
            continue
        if os.path.isdir(path):
            lines.append(f"{name} folder")
            continue
        mode = oct(os.stat(path).st_mode & 0o777)
        if name.endswith(".desktop") or name.endswith(".directory"):
            lines.append(f"{name} {mode}")
            lines += entry_reading(path)
        elif name.endswith(".menu"):
            lines.append(f"{name} {mode}")
            lines += menu_reading(path)
        elif name.lower().endswith(".lnk"):
            lines.append(f"{name} shortcut")  # read in links.txt
        else:
            lines.append(f"{name} file {os.path.getsize(path)} {mode} {digest(path)}")
    return [line for block in sorted(blocks) for line in block]


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, lines in (("drive_c.txt", drive_c_listing()), ("links.txt", link_readings()),
                        ("registry.txt", registry_listing()), ("home.txt", home_listing())):
        with open(os.path.join(OUT, name), "w", encoding="utf-8", errors="surrogateescape") as file:
            file.write("".join(line + "\n" for line in lines))


main()
