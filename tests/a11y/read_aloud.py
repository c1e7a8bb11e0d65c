#!/usr/bin/python3
"""What a screen reader reads of the running program.

Starts a private session bus and the accessibility bus launcher (AT-SPI), runs the real program
on the test X server with Qt's accessibility bridge on, and reads the program's accessible tree
from this process over the accessibility bus, as a screen reader does: each value field and mode
list announced by its caption, then its text; each caption said once in a review of the whole
window (not by the caption label and again by its field); and the About box, opened from the menu
bar, described by the program's title and version.

    read_aloud.py PROGRAM LOG_FILE

Exit status 0 when the program reads right, 1 when not, 77 (skipped) without a test X server.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from session_tools import (SKIPPED, application, become_subreaper, end_children, fail,  # noqa: E402
                           walk)
from session_tools import wait_for as wait_until  # noqa: E402


WAIT_SECONDS = 60  # generous: a busy machine starts the program slowly; nothing here is timed


def wait_for(what, probe, required=True):
    return wait_until(what, probe, WAIT_SECONDS, required)


def start_session_bus(runtime):
    bus = subprocess.Popen(
        ["dbus-daemon", "--session", "--nofork", "--print-address=1",
         "--address=unix:path=" + os.path.join(runtime, "bus")],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    address = bus.stdout.readline().strip()
    if not address:
        fail("the session bus did not start")
    return address


def labels_of(Atspi, node):
    names = []
    for relation in node.get_relation_set():
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            names += [relation.get_target(i).get_name() for i in range(relation.get_n_targets())]
    return names


def labels_something(Atspi, node):
    return any(relation.get_relation_type() == Atspi.RelationType.LABEL_FOR
               for relation in node.get_relation_set())


def has_text(node):
    return "Text" in node.get_interfaces()


def text_of(Atspi, node):
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def read(Atspi, node):
    """The words a reader says for a control: its caption (its own name, or where its name is
    what it shows, the name of the label it is labelled by), then its text (or its name)."""
    said = text_of(Atspi, node) if has_text(node) else node.get_name()
    caption = node.get_name()
    if caption == said:
        caption = next((name for name in labels_of(Atspi, node) if name), "")
    return ((caption + " ") if caption else "") + said


def own_words(Atspi, node):
    """What a review of the window says for this object alone: its name and any text."""
    words = [node.get_name()]
    if has_text(node):
        words.append(text_of(Atspi, node))
    return [w for w in words if w]


# The window's captions, each to be said exactly once.
CAPTIONS = [
    "Windows name:", "Computer name:", "Windows directory:", "System directory:", "Version IE:",
    "Total memory:", "Free memory:", "Used memory:", "Total Vitual memory:",
    "Free Vitual memory:", "Used Vitual memory:", "Disk unit:", "Type:", "Serial no:",
    "Free space:", "Total space:", "Current resolution:", "Start resolution:",
]


def main():
    if len(sys.argv) != 3:
        fail("usage: read_aloud.py PROGRAM LOG_FILE")
    program, log_path = sys.argv[1], sys.argv[2]
    display = os.environ.get("HOSTLENS_TEST_DISPLAY", "")
    if not display:
        print("skipped: no test X server (HOSTLENS_TEST_DISPLAY is not set)")
        sys.exit(SKIPPED)

    become_subreaper()
    runtime = tempfile.mkdtemp(prefix="hostlens-a11y-")
    os.chmod(runtime, 0o700)
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env["XDG_RUNTIME_DIR"] = runtime
    try:
        env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(runtime)
        # Without DISPLAY the launcher leaves no bus address on the shared X server's root
        # window: it is found through the session bus alone.
        subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(log_path, "w") as log:
            subprocess.Popen([program], stdout=log, stderr=log,
                             env=dict(env, DISPLAY=display, QT_ACCESSIBILITY="1",
                                      QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))

        # libatspi finds the accessibility bus through the session bus it is given.
        os.environ.update(DBUS_SESSION_BUS_ADDRESS=env["DBUS_SESSION_BUS_ADDRESS"],
                          XDG_RUNTIME_DIR=runtime)
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi

        app = wait_for("the program on the accessibility bus", lambda: application(Atspi))

        def labelled(caption):
            """The control a caption names: by its own name, or through its label."""
            def find():
                for node in walk(app):
                    labels = labels_of(Atspi, node)
                    if labels and caption in [node.get_name()] + labels and not labels_something(Atspi, node):
                        return node
                return None
            return wait_for("a control labelled by %r" % caption, find)

        problems = []

        def expect(what, said, pattern):
            print("%s reads: %r" % (what, said))
            if not re.fullmatch(pattern, said):
                problems.append("%s reads %r, not %s" % (what, said, pattern))

        memory = labelled("Total memory:")
        expect("Total memory", read(Atspi, memory), r"Total memory: \d+")
        if memory.get_name() != "Total memory:":
            problems.append("the total memory field is named %r" % memory.get_name())
        expect("Current resolution", read(Atspi, labelled("Current resolution:")),
               r"Current resolution: \d+ x \d+, .+")
        expect("Start resolution", read(Atspi, labelled("Start resolution:")),
               r"Start resolution: \d+ x \d+, .+")
        expect("Disk type", read(Atspi, labelled("Type:")), r"Type: .+")

        # The date and time have no caption; they are named.
        names = {node.get_name(): node for node in walk(app)}
        for name in ("Date", "Time"):
            if name not in names:
                problems.append("no control is named %r" % name)
            else:
                node = names[name]
                said = name + " " + (text_of(Atspi, node) if has_text(node) else "")
                expect(name, said, name + r" \S.*")
                if said.endswith(" " + name):
                    problems.append("%s shows its design text" % name)

        # A review of the whole window meets each caption once.
        said = [w for node in walk(app) for w in own_words(Atspi, node)]
        for caption in CAPTIONS:
            if said.count(caption) != 1:
                problems.append("%r is said %d times" % (caption, said.count(caption)))

        # The About box, opened as a reader's user would, from the menu bar: its name, then the
        # title and version.
        def about_item():
            for node in walk(app):
                if node.get_role() == Atspi.Role.MENU_ITEM and node.get_name() == "About":
                    return node
            return None
        Atspi.Action.do_action(wait_for("the About command", about_item), 0)

        def about_box():
            for i in range(app.get_child_count()):
                window = app.get_child_at_index(i)
                if window is not None and window.get_name() == "About Hostlens":
                    return window
            return None
        box = wait_for("the About box", about_box)
        description = box.get_description()
        print("About box: %r, %r" % (box.get_name(), description))
        if box.get_role() != Atspi.Role.DIALOG:
            problems.append("the About box is a %s, not a dialog" % box.get_role_name())
        if not description.startswith("Hostlens, Version 1.0.0. "):
            problems.append("the About box is described as %r" % description)

        if problems:
            fail("; ".join(problems))
        print("the program reads right to a screen reader")
    finally:
        end_children()
        shutil.rmtree(runtime, ignore_errors=True)


if __name__ == "__main__":
    main()
