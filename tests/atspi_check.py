#!/usr/bin/python3
"""What a screen reader sees of the running program over AT-SPI (pyatspi), for tst_desktop_atspi.

  atspi_check.py PID controls WINDOW ROLE=NAME...   the application of process PID shows a top-level window
                                                    named WINDOW (role frame) holding each control ROLE=NAME,
                                                    each of them found again going up through its parents
  atspi_check.py PID press NAME [ANNOUNCED]         presses the push button NAME through its Press (or click)
                                                    action; with ANNOUNCED, waits for a window of that name to
                                                    be announced (activated, shown or created)
  atspi_check.py PID described NAME TEXT...        the control NAME's description holds each TEXT; a TEXT
                                                    written !TEXT must not be in it
  atspi_check.py PID handover BOX COMMAND...        runs COMMAND (another start handing a word over) and
                                                    listens: the focus stays on or goes to the text box BOX,
                                                    BOX gets the completed word (the command's last argument),
                                                    and every object heard of is its parent's child
  atspi_check.py PID typed BOX KEY...              gives the text box BOX the focus and presses each KEY (xdotool);
                                                    after each key the box's text is heard as a screen reader
                                                    hears it: a text change it takes for an automatic insertion
                                                    (the inserted text selected, or the whole text with the
                                                    typed key before its selected tail), or an announcement (a
                                                    notification shown with the text), and no other control
                                                    takes the focus
  atspi_check.py PID tabbed BOX KEY...             types KEY... into BOX, tabs away and back with shift+Tab:
                                                    BOX reports its focus before its selection or caret
                                                    changes, and its text is one run of attributes (a reader
                                                    that splits the line at the runs hears all of it)
  atspi_check.py PID minimize WINDOW BUTTON         presses BUTTON, hears WINDOW stop showing and sees it not
                                                    showing, prints "minimized", then waits for it to show again;
                                                    each is announced too, in different words that name WINDOW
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
    found = {(c.getRoleName(), c.name): c for c in descendants(tops[0])}
    for item in expected:
        role, _, name = item.partition("=")
        if (role, name) not in found:
            named = [r for r, n in found if n == name]
            faults.append(f"no {role} named {name} (that name has roles {named})")
        elif place := misplaced(found[(role, name)]):
            faults.append(place)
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
            # As a screen reader does: the name now, not the one read before.
            event.source.clearCache()
            role, source_name = event.source.getRoleName(), event.source.name
        except Exception:
            return
        handle(event, role, source_name)
    pyatspi.Registry.registerEventListener(listen, *kinds)
    return lambda: pyatspi.Registry.deregisterEventListener(listen, *kinds)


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


def text_and_selection(box):
    text = box.queryText()
    whole = text.getText(0, -1)
    if text.getNSelections() > 0:
        start, end = text.getSelection(0)
        return whole, whole[start:end]
    return whole, ""


def heard_after_key(box, key, events):
    """What a screen reader says of events that followed key, by the rules it uses for a program's own text."""
    whole, selected = text_and_selection(box)
    heard = []
    for kind, data in events:
        if kind == "notification":
            heard.append(data)
        elif kind == "insert" and len(data.strip()) > 1 and whole.endswith(data):
            if selected == data or (whole == data and selected and whole[:-len(selected)].lower().endswith(key)):
                heard.append(data)
    return whole, heard


def typed(app, pid, box_name, keys, judged=True):
    box = control(app, box_name)
    if box is None:
        return [f"no control named {box_name}"]
    faults, events, log = [], [], []

    def handle(event, role, name):
        log.append(f"{event.type} {event.detail1} {role}={name} {event.any_data!r}"[:160])
        if role == "text" and name == box_name and event.type.startswith("object:text-changed:insert"):
            events.append(("insert", str(event.any_data)))
        elif role == "notification" and event.type.startswith("object:state-changed:showing") and event.detail1:
            events.append(("notification", name))
        focus = event.type.startswith("focus") or (event.type == "object:state-changed:focused" and event.detail1)
        if focus and not (role == "text" and name == box_name):
            faults.append(f"focus announced on {role}={name}, not on the text box {box_name}")

    stop_listening = listen_for(pid, ("focus:", "object:state-changed:focused", "object:state-changed:showing",
                                      "object:text-changed"), handle)
    steps = iter([None] + keys)
    state = {"key": None}

    def step():
        if state["key"] is not None and judged:
            whole, heard = heard_after_key(box, state["key"], events)
            if whole.upper() not in (h.upper() for h in heard):
                faults.append(f"after {state['key']} the box holds {whole!r} but a screen reader hears {heard}")
        key = next(steps, "end")
        if key == "end":
            pyatspi.Registry.stop()
            return False
        events.clear()
        state["key"] = key
        if key is None:
            if not box.getState().contains(pyatspi.STATE_FOCUSED):
                action = box.queryAction()
                index = next(i for i in range(action.nActions) if action.getName(i).lower() == "setfocus")
                action.doAction(index)
        else:
            subprocess.run(["xdotool", "key", key], check=True)
        return True

    GLib.timeout_add(1000, step)
    GLib.timeout_add(TIMEOUT_MS * 3, lambda: pyatspi.Registry.stop())
    pyatspi.Registry.start()
    stop_listening()
    if faults:
        faults.append(f"events: {log}")
    return faults


def tabbed(app, pid, box_name, keys):
    faults = typed(app, pid, box_name, keys, judged=False)
    if faults:
        return faults
    box = control(app, box_name)
    order = []
    came_back = {"now": False}

    def handle(event, role, name):
        if came_back["now"] and role == "text" and name == box_name:
            if event.type.startswith("focus") or event.type == "object:state-changed:focused":
                if event.detail1 or event.type.startswith("focus"):
                    order.append("focus")
            else:
                order.append(event.type)

    listen_for(pid, ("focus:", "object:state-changed:focused", "object:text-selection-changed",
                     "object:text-caret-moved"), handle)

    def back():
        came_back["now"] = True
        subprocess.run(["xdotool", "key", "shift+Tab"], check=True)
        GLib.timeout_add(1500, lambda: pyatspi.Registry.stop())
        return False

    subprocess.run(["xdotool", "key", "Tab"], check=True)
    GLib.timeout_add(1500, back)
    GLib.timeout_add(TIMEOUT_MS, lambda: pyatspi.Registry.stop())
    pyatspi.Registry.start()
    if not order or order[0] != "focus":
        faults.append(f"{box_name} did not report its focus first when tabbed into: {order}")
    text = box.queryText()
    whole = text.getText(0, -1)
    _, start, end = text.getAttributeRun(0, False)
    if (start, end) != (0, len(whole)):
        faults.append(f"{box_name}'s text {whole!r} has attribute runs from offset 0 of ({start}, {end}): "
                      f"a screen reader that speaks it run by run leaves text out")
    return faults


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def minimize(app, pid, window_name, button):
    tops = [w for w in windows(app) if w.name == window_name]
    if not tops:
        return [f"no window named {window_name}"]
    heard, faults, said = [], [], []

    def handle(event, role, name):
        # What Orca 43 speaks of it: an announcement naming the window.
        if role == "notification" and event.detail1 and name.startswith(window_name):
            said.append((heard.count(0), heard.count(1), name))
        if role in WINDOW_ROLES and name == window_name:
            heard.append(event.detail1)
            if event.detail1 == 0:
                if showing(event.source):
                    faults.append(f"{window_name} announced as not showing, but its state is showing")
                print("minimized", flush=True)
            elif 0 in heard:
                GLib.timeout_add(1000, lambda: pyatspi.Registry.stop())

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
    minimized = [text for hidden, shown, text in said if hidden and not shown]
    restored = [text for hidden, shown, text in said if hidden and shown]
    if not minimized or not restored or set(minimized) & set(restored):
        faults.append(f"a screen reader is told nothing it speaks of minimizing and restoring {window_name}: "
                      f"the announcements after minimizing {minimized}, after restoring {restored}")
    return faults


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    command, rest = argv[2], argv[3:]
    app = application(int(argv[1]))
    if command == "controls" and rest:
        faults = controls(app, rest[0], rest[1:])
    elif command == "press" and rest:
        faults = press(app, rest[0], rest[1] if len(rest) > 1 else None)
    elif command == "described" and len(rest) > 1:
        faults = described(app, rest[0], rest[1:])
    elif command == "handover" and len(rest) > 2:
        faults = handover(app, int(argv[1]), rest[0], rest[1:])
    elif command == "typed" and len(rest) > 1:
        faults = typed(app, int(argv[1]), rest[0], rest[1:])
    elif command == "tabbed" and len(rest) > 1:
        faults = tabbed(app, int(argv[1]), rest[0], rest[1:])
    elif command == "minimize" and len(rest) == 2:
        faults = minimize(app, int(argv[1]), rest[0], rest[1])
    else:
        sys.exit(__doc__)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
