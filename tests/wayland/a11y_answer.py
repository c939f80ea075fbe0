#!/usr/bin/python3
"""Answers a dialog as a person would, through what a screen reader sees: sets check boxes, then presses a
button. Any application's window counts (the portal's dialog is drawn by another process).
Usage: a11y_answer.py TIMEOUT_S [--select-all NAME] [--check NAME on|off]... --press NAME[|OTHER NAME]
--select-all selects every row of the lists under the control of that name (the screens to share).
Names match a control's accessible name, or its label with the access key mark dropped ("_Share",
"分享(_S)"). Prints what it did; exits 1 when the button did not appear in time."""
import re
import sys
import time

import pyatspi


def plain(name):
    name = re.sub(r"\s*\(_?[A-Za-z]\)", "", name or "")
    return name.replace("_", "")


def matches(obj, name):
    # GTK 4 names a button with an access key "LABEL TEXT" ("_Share Share").
    return any(plain(part) == name for part in [obj.name or ""] + (obj.name or "").split(" "))


def find(obj, roles, name, depth=0):
    if obj is None or depth > 40:
        return None
    try:
        if obj.getRoleName() in roles and matches(obj, name):
            return obj
        for i in range(obj.childCount):
            found = find(obj.getChildAtIndex(i), roles, name, depth + 1)
            if found is not None:
                return found
    except Exception:
        return None
    return None


def find_anywhere(roles, name):
    for app in pyatspi.Registry.getDesktop(0):
        try:
            found = find(app, roles, name)
        except Exception:
            found = None
        if found is not None:
            return found
    return None


def rows_in(obj, depth=0):
    rows = []
    try:
        for i in range(obj.childCount):
            child = obj.getChildAtIndex(i)
            if child.getRoleName() == "list item":
                rows.append(child)
            elif depth < 20:
                rows += rows_in(child, depth + 1)
    except Exception:
        pass
    return rows


def names_of_buttons():
    found = []

    def walk(obj, depth):
        if obj is None or depth > 40:
            return
        try:
            if "button" in obj.getRoleName() or "check" in obj.getRoleName():
                found.append("%s %r" % (obj.getRoleName(), obj.name))
            for i in range(obj.childCount):
                walk(obj.getChildAtIndex(i), depth + 1)
        except Exception:
            pass
    for app in pyatspi.Registry.getDesktop(0):
        walk(app, 0)
    return found


def act(obj, wanted):
    action = obj.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for want in wanted:
        if want in names:
            action.doAction(names.index(want))
            return want
    action.doAction(0)
    return names[0] if names else "?"


def main():
    timeout = float(sys.argv[1])
    checks, press, select_all, args = [], None, [], sys.argv[2:]
    while args:
        if args[0] == "--select-all":
            select_all.append(args[1])
            args = args[2:]
        elif args[0] == "--check":
            checks.append((args[1], args[2] == "on"))
            args = args[3:]
        elif args[0] == "--press":
            press, args = args[1], args[2:]
        else:
            print("bad arguments", file=sys.stderr)
            return 2
    deadline = time.time() + timeout
    button = None
    while time.time() < deadline:
        for name in press.split("|"):
            button = find_anywhere(("push button", "button"), name)
            if button is not None:
                break
        if button is not None:
            break
        time.sleep(0.2)
    if button is None:
        print("no button %r among: %s" % (press, ", ".join(names_of_buttons())))
        return 1
    for name in select_all:
        holder = find_anywhere(("panel", "filler", "section", "grouping"), name)
        if holder is None:
            print("nothing named %r" % name)
            return 1
        for row in rows_in(holder):
            if not row.getState().contains(pyatspi.STATE_SELECTED):
                row.parent.querySelection().selectChild(row.getIndexInParent())
                print("row %r selected" % row.name)
                time.sleep(0.2)
    for name, on in checks:
        box = find_anywhere(("check box", "toggle button", "switch"), name)
        if box is None:
            print("no check box %r" % name)
            return 1
        if box.getState().contains(pyatspi.STATE_CHECKED) != on:
            print("%s %r: %s" % (box.getRoleName(), name, act(box, ("toggle", "click", "press"))))
        time.sleep(0.2)
    print("button %r: %s" % (press, act(button, ("click", "press", "activate"))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
