# Prints the applications menu as python3-xdg parses it from the menu file
# given, one line per submenu and entry, indented by depth.
import sys

import xdg.Menu


def show(menu, depth):
    for item in menu.getEntries():
        if isinstance(item, xdg.Menu.Menu):
            print("  " * depth + "Menu " + item.getName())
            show(item, depth + 1)
        elif isinstance(item, xdg.Menu.MenuEntry):
            print("  " * depth + "Entry " + item.DesktopEntry.getName() + " <" + item.DesktopFileID + ">")


show(xdg.Menu.parse(sys.argv[1]), 0)
