#!/usr/bin/env python3
"""A whole installation through AT-SPI alone, as a screen reader drives it.

    screen_reader_install.py TEXTS_FILE

TEXTS_FILE holds NAME=VALUE lines (the application's name, the window's
texts as the case expects them, the directory to install into). Every
state is read from the accessibility bus: the frame, the group box's name,
the edit's text and states, the buttons shown; the edit's text is set and
the buttons pressed through their actions; both dialogs are read and
answered. Prints what it read, one line a state, and exits 1 with a line
"FAIL: ..." at the first difference.
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

WAIT_SECONDS = 60


def fail(message):
    print(f"FAIL: {message}", flush=True)
    sys.exit(1)


def read_texts(path):
    texts = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            name, _, value = line.rstrip("\n").partition("=")
            texts[name] = value
    return texts


def wait_for(description, probe):
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        found = probe()
        if found:
            return found
        if time.monotonic() > deadline:
            fail(f"timed out waiting for {description}")
        time.sleep(0.05)


def children(accessible):
    # Read from the application each time, never from the client's cache.
    accessible.clear_cache()
    return [accessible.get_child_at_index(i) for i in range(accessible.get_child_count())]


def descendants(accessible):
    found = []
    for child in children(accessible):
        if child is not None:
            found.append(child)
            found.extend(descendants(child))
    return found


def find(root, role, name=None):
    for accessible in descendants(root):
        if accessible.get_role() == role and (name is None or accessible.get_name() == name):
            return accessible
    return None


def states(accessible):
    accessible.clear_cache()
    state_set = accessible.get_state_set()
    return {state for state in Atspi.StateType.__enum_values__.values() if state_set.contains(state)}


def text_of(accessible):
    return Atspi.Text.get_text(accessible, 0, Atspi.Text.get_character_count(accessible))


def press(button):
    if not Atspi.Action.do_action(button, 0):
        fail(f"{button.get_name()} refused its action")


def application(name):
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        if app is not None and app.get_name() == name:
            return app
    return None


def expect_form(app, texts, caption, edit_text, buttons, editable):
    frame = find(app, Atspi.Role.FRAME, texts["WINDOW_TITLE"])
    if frame is None:
        fail("no frame named as the window")
    panel = wait_for(f'the group box named "{caption}"', lambda: find(frame, Atspi.Role.PANEL, caption))
    edit = find(panel, Atspi.Role.ENTRY)
    if edit is None:
        fail("no entry in the group box")
    if edit.get_name() != caption:
        fail(f'the entry is named "{edit.get_name()}", not by its group box "{caption}"')
    if text_of(edit) != edit_text:
        fail(f'the entry holds "{text_of(edit)}", not "{edit_text}"')
    edit_states = states(edit)
    if (Atspi.StateType.EDITABLE in edit_states) != editable:
        fail(f"the entry is {'not ' if editable else ''}editable")
    if (Atspi.StateType.READ_ONLY in edit_states) == editable:
        fail(f"the entry is {'' if editable else 'not '}read-only")
    shown = sorted(
        button.get_name()
        for button in descendants(frame)
        if button.get_role() == Atspi.Role.PUSH_BUTTON and Atspi.StateType.SHOWING in states(button)
    )
    if shown != sorted(buttons):
        fail(f"the buttons shown are {shown}, not {sorted(buttons)}")
    print(f'form: "{caption}" entry "{edit_text}" buttons {" ".join(shown)}', flush=True)
    return frame, edit


def window_count(app):
    app.clear_cache()
    return app.get_child_count()


def answer_dialog(app, title, text, button_name):
    alert = wait_for(f"the dialog {title}", lambda: find(app, Atspi.Role.ALERT, title))
    if Atspi.StateType.MODAL not in states(alert):
        fail(f"the dialog {title} is not modal")
    label = find(alert, Atspi.Role.LABEL)
    if label is None or text_of(label) != text:
        fail(f'the dialog {title} says "{label and text_of(label)}", not "{text}"')
    button = find(alert, Atspi.Role.PUSH_BUTTON, button_name)
    if button is None:
        fail(f"the dialog {title} has no button {button_name}")
    print(f'dialog: {title} "{text}", pressed {button_name}', flush=True)
    press(button)
    # One reading at a time: while the copies run, each waits for a repaint.
    wait_for(f"the dialog {title} to close", lambda: window_count(app) == 1)


def main():
    texts = read_texts(sys.argv[1])
    # A slow answer is waited for, not cut off by the client.
    Atspi.set_timeout(int(WAIT_SECONDS * 1000), int(WAIT_SECONDS * 1000))
    app = wait_for("the installer on the accessibility bus", lambda: application(texts["APPLICATION"]))
    frame = wait_for("the active window", lambda: find(app, Atspi.Role.FRAME, texts["WINDOW_TITLE"]))
    wait_for("the window to be active", lambda: Atspi.StateType.ACTIVE in states(frame))

    _, edit = expect_form(app, texts, texts["ENTER_CAPTION"], texts["DEFAULT_DIRECTORY"], ["Cancel", "Install"], True)
    Atspi.EditableText.set_text_contents(edit, texts["DIRECTORY"])
    wait_for("the typed directory", lambda: text_of(edit) == texts["DIRECTORY"])
    _, edit = expect_form(app, texts, texts["ENTER_CAPTION"], texts["DIRECTORY"], ["Cancel", "Install"], True)
    press(find(app, Atspi.Role.PUSH_BUTTON, "Install"))
    answer_dialog(app, texts["INFORMATION_TITLE"], texts["NEW_DIRECTORY_MESSAGE"], "OK")

    # The copies: the window processes no input, and answers the bus from
    # its repaints. Two readings a round, each timed: the edit's text, and
    # the windows, until the desktop question is one of them.
    slowest = 0.0
    seen = []
    while True:
        started = time.monotonic()
        text = Atspi.Text.get_text(edit, 0, -1)
        slowest = max(slowest, time.monotonic() - started)
        if not seen or seen[-1] != text:
            seen.append(text)
        started = time.monotonic()
        windows = window_count(app)
        slowest = max(slowest, time.monotonic() - started)
        if windows > 1:
            break
    bars = [text for text in seen if text and set(text) == {texts["PROGRESS_SEGMENT"]}]
    print(f"transfer: {len(bars)} bar lengths heard ({' '.join(str(len(bar)) for bar in bars)}), "
          f"slowest reading {slowest:.3f} s", flush=True)
    # A reading that waited for the copies to end would hear one length at
    # most: two growing ones were answered while the bar grew. How long a
    # reading took is printed, not judged: it is the machine's load as much
    # as the program's.
    if len(bars) < 2 or [len(bar) for bar in bars] != sorted(len(bar) for bar in bars):
        fail(f"the growing bar was not heard: {seen}")

    answer_dialog(app, texts["CONFIRM_TITLE"], texts["DESKTOP_ICON_QUESTION"], "Yes")
    wait_for("the finished window", lambda: find(app, Atspi.Role.PANEL, texts["INSTALLED_CAPTION"]))
    _, edit = expect_form(app, texts, texts["INSTALLED_CAPTION"], texts["ADVICE"], ["OK"], False)
    press(find(app, Atspi.Role.PUSH_BUTTON, "OK"))
    print("pressed OK", flush=True)


if __name__ == "__main__":
    main()
