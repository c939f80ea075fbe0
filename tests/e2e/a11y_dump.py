#!/usr/bin/python3
"""Prints what a screen reader sees of one process's windows: one line per accessible object,
indented by depth, as ROLE|NAME|TEXT|STATES|DESCRIPTION|X,Y,W,H (the place on the screen).
Usage: a11y_dump.py PID"""
import sys

import pyatspi


def text_of(obj):
    try:
        t = obj.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return ""
    except Exception:
        return ""


def extents_of(obj):
    try:
        e = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return "%d,%d,%d,%d" % (e.x, e.y, e.width, e.height)
    except Exception:
        return ""


def walk(obj, depth, out, limit=4000):
    if obj is None or len(out) > limit:
        return
    try:
        states = obj.getState()
        flags = [n for n, s in (("visible", pyatspi.STATE_VISIBLE), ("enabled", pyatspi.STATE_ENABLED),
                                ("showing", pyatspi.STATE_SHOWING)) if states.contains(s)]
        line = "%s%s|%s|%s|%s|%s|%s" % ("  " * depth, obj.getRoleName(), obj.name or "",
                                        text_of(obj).replace("\n", "\\n"), ",".join(flags),
                                        (obj.description or "").replace("\n", "\\n"), extents_of(obj))
    except Exception as error:  # objects can vanish while we walk
        line = "%s<gone: %s>" % ("  " * depth, error)
    out.append(line)
    try:
        for i in range(obj.childCount):
            walk(obj.getChildAtIndex(i), depth + 1, out, limit)
    except Exception:
        pass


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    out = []
    for app in desktop:
        try:
            if app is not None and app.get_process_id() == pid:
                walk(app, 0, out)
        except Exception:
            continue
    print("\n".join(out))
    return 0 if out else 1


if __name__ == "__main__":
    sys.exit(main())
