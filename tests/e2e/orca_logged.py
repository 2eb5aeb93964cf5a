#!/usr/bin/python3
"""Orca, the screen reader, with its debug log written line by line.

    orca_logged.py DEBUG_LOG SETTINGS_DIR

Starts Debian's Orca as /usr/bin/orca does, with three differences: the
debug log is opened line-buffered, so that a case reads each line Orca
logs as soon as it is logged (Orca's own --debug-file opens it
block-buffered); the settings live in SETTINGS_DIR, which Orca fills with
a default user's settings at first start; and no other Orca of the same
user is looked for or replaced, so that cases on one machine run side by
side. What Orca speaks is logged at the info level as
"SPEECH OUTPUT: '...'".
"""
import sys

# Orca's own modules, from Debian's python (this is run by /usr/bin/python3).
from orca import debug


def main():
    debug_log, settings_dir = sys.argv[1], sys.argv[2]
    debug.debugLevel = debug.LEVEL_INFO
    debug.eventDebugLevel = debug.LEVEL_OFF
    debug.debugFile = open(debug_log, "w", buffering=1, encoding="utf-8")

    # As /usr/bin/orca: orca.py is imported only now, with the log open.
    from orca import orca
    manager = orca.getSettingsManager()
    if not manager:
        print("orca_logged.py: Orca has no settings manager", file=sys.stderr)
        return 1
    manager.activate(settings_dir, {})
    sys.path.insert(0, manager.getPrefsDir())
    return orca.main()


if __name__ == "__main__":
    sys.exit(main())
