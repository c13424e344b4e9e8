#!/usr/bin/python3
"""What a screen reader sees of the running program over AT-SPI (pyatspi), for tst_desktop_atspi.

  atspi_check.py PID controls WINDOW ROLE=NAME...   the application of process PID shows a top-level window
                                                    named WINDOW (role frame) holding each control ROLE=NAME
  atspi_check.py PID press NAME [ANNOUNCED]         presses the push button NAME through its Press (or click)
                                                    action; with ANNOUNCED, waits for a window of that name to
                                                    be announced (activated, shown or created)
Exit status 0 when all holds; otherwise each fault is printed on one line and the status is 1.
"""
import sys

import pyatspi
from gi.repository import GLib

WINDOW_ROLES = ("frame", "window", "dialog")
PRESS_ACTIONS = ("press", "click")
TIMEOUT_MS = 10000


def application(pid):
    """The accessible application of process pid, waiting for it to register."""
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        GLib.usleep(100000)
    sys.exit(f"no accessible application for process {pid}")


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        # A list's items are its data, not controls.
        if child.getRoleName() != "list":
            yield from descendants(child)


def windows(app):
    return [child for child in app if child is not None and child.getRoleName() in WINDOW_ROLES]


def controls(app, window_name, expected):
    faults = []
    tops = [w for w in windows(app) if w.name == window_name]
    if not tops:
        found = [f"{c.getRoleName()}={c.name}" for c in app if c is not None]
        return [f"no window named {window_name}; the application holds {found}"]
    seen = {(c.getRoleName(), c.name) for c in descendants(tops[0])}
    for item in expected:
        role, _, name = item.partition("=")
        if (role, name) not in seen:
            named = [r for r, n in seen if n == name]
            faults.append(f"no {role} named {name} (that name has roles {named})")
    return faults


def press(app, name, announced):
    buttons = [c for w in windows(app) for c in descendants(w) if c.name == name]
    if not buttons:
        return [f"no control named {name}"]
    button = buttons[0]
    if button.getRoleName() != "push button":
        return [f"{name} is a {button.getRoleName()}, not a push button"]
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    index = next((i for i, n in enumerate(names) if n.lower() in PRESS_ACTIONS), None)
    if index is None:
        return [f"{name} has no press action, only {names}"]

    events = []

    def listen(event):
        source = event.source
        try:
            role, source_name = source.getRoleName(), source.name
        except Exception:
            return
        if event.type.startswith("object:state-changed:showing") and not event.detail1:
            return
        events.append(f"{event.type} {role}={source_name}")
        if announced and role in WINDOW_ROLES and source_name == announced:
            pyatspi.Registry.stop()

    kinds = ("window:activate", "window:create", "object:state-changed:showing")
    if announced:
        pyatspi.Registry.registerEventListener(listen, *kinds)

    def do_action():
        if not action.doAction(index):
            events.append("doAction returned false")
        if not announced:
            pyatspi.Registry.stop()
        return False

    def give_up():
        pyatspi.Registry.stop()
        return False

    # The program learns of the new listeners over the bus; give that a moment before pressing.
    GLib.timeout_add(500, do_action)
    GLib.timeout_add(TIMEOUT_MS, give_up)
    pyatspi.Registry.start()
    if announced and not any(e.endswith(f"={announced}") and e.split()[1].split("=")[0] in WINDOW_ROLES
                             for e in events):
        return [f"pressing {name} announced no window named {announced}; events: {events}"]
    print("\n".join(events))
    return []


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    app = application(int(argv[1]))
    command, rest = argv[2], argv[3:]
    if command == "controls" and rest:
        faults = controls(app, rest[0], rest[1:])
    elif command == "press" and rest:
        faults = press(app, rest[0], rest[1] if len(rest) > 1 else None)
    else:
        sys.exit(__doc__)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
