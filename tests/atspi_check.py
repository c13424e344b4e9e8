#!/usr/bin/python3
"""What a screen reader sees of the running program over AT-SPI (pyatspi), for tst_desktop_atspi.

  atspi_check.py PID controls WINDOW ROLE=NAME...   the application of process PID shows a top-level window
                                                    named WINDOW (role frame) holding each control ROLE=NAME
  atspi_check.py PID press NAME [ANNOUNCED]         presses the push button NAME through its Press (or click)
                                                    action; with ANNOUNCED, waits for a window of that name to
                                                    be announced (activated, shown or created)
  atspi_check.py PID described NAME TEXT...        the control NAME's description holds each TEXT; a TEXT
                                                    written !TEXT must not be in it
  atspi_check.py PID handover BOX COMMAND...        runs COMMAND (another start handing a word over) and
                                                    listens: the focus stays on or goes to the text box BOX,
                                                    BOX gets the completed word (the command's last argument),
                                                    and every object heard of is its parent's child
  atspi_check.py PID minimize WINDOW BUTTON         presses BUTTON, hears WINDOW stop showing and sees it not
                                                    showing, prints "minimized", then waits for it to show again
Exit status 0 when all holds; otherwise each fault is printed on one line and the status is 1.
"""
import subprocess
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


def control(app, name):
    found = [c for w in windows(app) for c in descendants(w) if c.name == name]
    return found[0] if found else None


def press_action(app, name):
    """The push button name's press action and its index, or a fault."""
    button = control(app, name)
    if button is None:
        return None, None, f"no control named {name}"
    if button.getRoleName() != "push button":
        return None, None, f"{name} is a {button.getRoleName()}, not a push button"
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    index = next((i for i, n in enumerate(names) if n.lower() in PRESS_ACTIONS), None)
    if index is None:
        return None, None, f"{name} has no press action, only {names}"
    return action, index, None


def press(app, name, announced):
    action, index, fault = press_action(app, name)
    if fault:
        return [fault]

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


def described(app, name, texts):
    found = control(app, name)
    if found is None:
        return [f"no control named {name}"]
    description = found.description
    faults = []
    for text in texts:
        if text.startswith("!") and text[1:] in description:
            faults.append(f"{name}'s description holds {text[1:]!r}: {description!r}")
        elif not text.startswith("!") and text not in description:
            faults.append(f"{name}'s description lacks {text!r}: {description!r}")
    return faults


def misplaced(node):
    """Where a screen reader going up from node meets a parent that does not count the child, or None."""
    while node is not None and node.getRoleName() != "application":
        parent = node.parent
        if parent is None:
            return f"{node.getRoleName()}={node.name} has no parent"
        index = node.getIndexInParent()
        if index < 0 or parent.getChildAtIndex(index) != node:
            return (f"{node.getRoleName()}={node.name} is not a child of its parent "
                    f"{parent.getRoleName()}={parent.name} (index {index})")
        node = parent
    return None


def listen_for(pid, kinds, handle):
    def listen(event):
        try:
            if event.source.getApplication().get_process_id() != pid:
                return
            role, source_name = event.source.getRoleName(), event.source.name
        except Exception:
            return
        handle(event, role, source_name)
    pyatspi.Registry.registerEventListener(listen, *kinds)


def handover(app, pid, box, command):
    word = command[-1].upper()
    events, faults = [], []
    ended = {"helper": None, "heard": False, "stopping": False}

    def stop_soon():
        # Once the word is heard and the other start has ended, stray events still have a moment to come.
        if ended["heard"] and ended["helper"] is not None and not ended["stopping"]:
            ended["stopping"] = True
            GLib.timeout_add(1000, lambda: pyatspi.Registry.stop())

    def handle(event, role, name):
        text = f"{event.type} {event.detail1} {role}={name}"
        if event.type.startswith("object:text-changed:insert"):
            text += f" {event.any_data!r}"
            if role == "text" and name == box and word in str(event.any_data).upper():
                ended["heard"] = True
                stop_soon()
        events.append(text)
        focus = event.type.startswith("focus") or (event.type == "object:state-changed:focused" and event.detail1)
        if focus and not (role == "text" and name == box):
            faults.append(f"focus announced on {role}={name}, not on the text box {box}")
        place = misplaced(event.source)
        if place and place not in faults:
            faults.append(place)

    listen_for(pid, ("focus:", "object:state-changed:focused", "object:text-changed",
                     "object:property-change:accessible-value", "object:value-changed"), handle)

    def run():
        try:
            ended["helper"] = subprocess.run(command, capture_output=True, text=True, timeout=30)
        except subprocess.TimeoutExpired as expired:
            ended["helper"] = subprocess.CompletedProcess(command, -1, expired.stdout, "did not end")
        stop_soon()
        return False

    GLib.timeout_add(500, run)
    GLib.timeout_add(TIMEOUT_MS * 2, lambda: pyatspi.Registry.stop())
    pyatspi.Registry.start()
    helper = ended["helper"]
    if helper is None or helper.returncode != 0:
        faults.append(f"{command} did not end well: {helper and (helper.returncode, helper.stderr)}")
    if not ended["heard"]:
        faults.append(f"the text box {box} never got {word}")
    if faults:
        faults.append(f"events: {events}")
    return faults


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def minimize(app, pid, window_name, button):
    tops = [w for w in windows(app) if w.name == window_name]
    if not tops:
        return [f"no window named {window_name}"]
    heard, faults = [], []

    def handle(event, role, name):
        if role in WINDOW_ROLES and name == window_name:
            heard.append(event.detail1)
            if event.detail1 == 0:
                if showing(event.source):
                    faults.append(f"{window_name} announced as not showing, but its state is showing")
                print("minimized", flush=True)
            elif 0 in heard:
                pyatspi.Registry.stop()

    listen_for(pid, ("object:state-changed:showing",), handle)

    def do_press():
        action, index, fault = press_action(app, button)
        if fault or not action.doAction(index):
            faults.append(fault or f"pressing {button} failed")
            pyatspi.Registry.stop()
        return False

    GLib.timeout_add(500, do_press)
    GLib.timeout_add(TIMEOUT_MS * 2, lambda: pyatspi.Registry.stop())
    pyatspi.Registry.start()
    if 0 not in heard:
        faults.append(f"minimizing {window_name} was not announced; heard showing {heard}")
    elif heard[-1] != 1:
        faults.append(f"restoring {window_name} was not announced; heard showing {heard}")
    return faults


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    app = application(int(argv[1]))
    command, rest = argv[2], argv[3:]
    if command == "controls" and rest:
        faults = controls(app, rest[0], rest[1:])
    elif command == "press" and rest:
        faults = press(app, rest[0], rest[1] if len(rest) > 1 else None)
    elif command == "described" and len(rest) > 1:
        faults = described(app, rest[0], rest[1:])
    elif command == "handover" and len(rest) > 2:
        faults = handover(app, int(argv[1]), rest[0], rest[1:])
    elif command == "minimize" and len(rest) == 2:
        faults = minimize(app, int(argv[1]), rest[0], rest[1])
    else:
        sys.exit(__doc__)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
