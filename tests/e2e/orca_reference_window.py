#!/usr/bin/python3
"""A GTK window Orca is known to read, the control of the Orca cases.

    orca_reference_window.py TITLE CAPTION TEXT BUTTON

A frame titled TITLE holds an entry with TEXT under the caption CAPTION,
a progress bar, and the button BUTTON, which fills the bar in four steps
of 0.4 s. Run by Debian's python, with GTK's own accessibility.
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def main():
    title, caption, text, button_label = sys.argv[1:5]
    window = Gtk.Window(title=title)
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    frame = Gtk.Frame(label=caption)
    entry = Gtk.Entry()
    entry.set_text(text)
    frame.add(entry)
    box.add(frame)
    bar = Gtk.ProgressBar()
    box.add(bar)
    button = Gtk.Button(label=button_label)
    box.add(button)

    def step():
        bar.set_fraction(min(bar.get_fraction() + 0.25, 1.0))
        return bar.get_fraction() < 1.0

    button.connect("clicked", lambda _: GLib.timeout_add(400, step))
    window.add(box)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
