#!/usr/bin/python3
"""The real program on GNOME, driven as a person would and read as a screen reader reads it.

Starts a private dummy-driver Xorg, a private session (HOME, XDG folders, a session bus that
activates nothing, the accessibility bus) and real mutter in it, either nested on that Xorg as a
Wayland compositor with modes of its own, or as the Xorg's X11 window manager. Then runs the
program in that session (natively on Wayland in the first case), and checks over the
accessibility bus that Combo1 lists mutter's modes; picks another mode with the keyboard, presses
Change, answers the two boxes with OK and Yes, and sees the screen in the new mode; then Restore
to start brings the start mode back. Mutter must have stored nothing.

    gnome_e2e.py wayland|x11 PROGRAM SOURCE_DIR ARTIFACTS_DIR

Exit status 0 when all holds, 1 when not, 77 (skipped) where it cannot run (not root, so no
Xorg; no mutter).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from session_tools import (application, become_subreaper, end_children, fail, skip,  # noqa: E402
                           walk)
from session_tools import wait_for as wait_until  # noqa: E402


WAIT_SECONDS = 30  # generous: a busy machine starts things slowly; nothing here is timed


def wait_for(what, probe, required=True):
    return wait_until(what, probe, WAIT_SECONDS, required)
SPECS = "1280x720@60:1024x768@60:800x600@75:640x480@60"
# A session bus that starts nothing on anybody's behalf, shared with the GNOME driver's tests.
BUS_CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support",
                          "private-session-bus.conf")


def run(argv, env):
    return subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True).stdout


class Mutter:
    """Mutter's display configuration, read over the session bus as the program reads it."""

    def __init__(self, address):
        import dbus
        self.dbus = dbus
        self.bus = dbus.bus.BusConnection(address)

    def owned(self):
        return bool(self.bus.name_has_owner("org.gnome.Mutter.DisplayConfig"))

    def modes(self):
        """The primary logical monitor's modes: [(width, height, rate, current)]."""
        proxy = self.bus.get_object("org.gnome.Mutter.DisplayConfig",
                                    "/org/gnome/Mutter/DisplayConfig")
        _, monitors, logical, _ = proxy.GetCurrentState(
            dbus_interface="org.gnome.Mutter.DisplayConfig")
        primary = [l for l in logical if l[4]][0][5][0][0]
        for monitor in monitors:
            if monitor[0][0] == primary:
                return [(int(m[1]), int(m[2]), float(m[3]), bool(m[6].get("is-current", False)))
                        for m in monitor[1]]
        return []


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in ("wayland", "x11"):
        fail("usage: gnome_e2e.py wayland|x11 PROGRAM SOURCE_DIR ARTIFACTS_DIR")
    kind, program, source, artifacts = sys.argv[1:]
    if os.geteuid() != 0:
        skip("not root: the dummy-driver Xorg cannot start")
    if not shutil.which("mutter"):
        skip("mutter is not installed (Debian: mutter)")

    become_subreaper()
    top = tempfile.mkdtemp(prefix="hostlens-gnome-e2e-")
    home, runtime = os.path.join(top, "home"), os.path.join(top, "runtime")
    os.makedirs(os.path.join(home, ".config"))
    os.makedirs(runtime, mode=0o700)
    xstate = os.path.join(top, "xorg")
    xserver = os.path.join(source, "scripts", "xserver.sh")
    log = open(os.path.join(artifacts, "gnome-%s.log" % kind), "w")
    try:
        started = run([xserver, "start", xstate], os.environ).split()
        if len(started) != 2 or started[1] != "xorg":
            skip("the dummy-driver Xorg did not start")
        display = started[0]

        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE",
                            "XDG_CURRENT_DESKTOP", "QT_QPA_PLATFORM", "AT_SPI_BUS_ADDRESS")}
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_RUNTIME_DIR=runtime)
        address = "unix:path=" + os.path.join(runtime, "bus")
        subprocess.Popen(["dbus-daemon", "--config-file=" + BUS_CONFIG,
                          "--nofork", "--nopidfile", "--address=" + address],
                         stdout=log, stderr=log)
        wait_for("the session bus", lambda: os.path.exists(os.path.join(runtime, "bus")))
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        # Found through the session bus alone: nothing is left on the X server's root window.
        subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env,
                         stdout=log, stderr=log)

        if kind == "wayland":
            # --no-x11: without it mutter takes the lowest free X display for its Xwayland.
            mutter = subprocess.Popen(
                ["mutter", "--wayland", "--nested", "--no-x11", "--wayland-display",
                 "hostlens-mutter"], env=dict(env, DISPLAY=display,
                                              MUTTER_DEBUG_DUMMY_MODE_SPECS=SPECS),
                stdout=log, stderr=log)
            program_env = dict(env, WAYLAND_DISPLAY="hostlens-mutter")
        else:
            mutter = subprocess.Popen(["mutter", "--x11", "--replace"],
                                      env=dict(env, DISPLAY=display), stdout=log, stderr=log)
            program_env = dict(env, DISPLAY=display)
        config = Mutter(address)
        wait_for("mutter's display configuration",
                 lambda: mutter.poll() is None and config.owned() and config.modes())
        start_modes = config.modes()

        def screen():
            """What the X server shows: the nested compositor's window, or the screen."""
            if kind == "wayland":
                tree = run(["xwininfo", "-root", "-tree"], dict(env, DISPLAY=display))
                m = re.search(r'"mutter": \(.*\)\s+(\d+)x(\d+)\+', tree)
            else:
                # The output's mode (mutter may leave the X screen larger than the mode).
                m = re.search(r" connected (?:primary )?(\d+)x(\d+)\+",
                              run(["xrandr", "--current"], dict(env, DISPLAY=display)))
            return (int(m.group(1)), int(m.group(2))) if m else None

        def keys(*names):
            # Into the window that has the X server's focus: mutter's own on Wayland, which
            # hands them to the focused client, or the program's on X11.
            if kind == "wayland":
                tree = run(["xwininfo", "-root", "-tree"], dict(env, DISPLAY=display))
                target = re.search(r'(0x[0-9a-f]+) "mutter"', tree).group(1)
                focus = ["xdotool", "windowfocus", "--sync", target]
            else:
                target = run(["xdotool", "search", "--onlyvisible", "--name", "^Hostlens$"],
                             dict(env, DISPLAY=display)).split()[0]
                focus = ["xdotool", "windowactivate", "--sync", target]
            subprocess.run(focus + (["key", "--delay", "80"] + list(names) if names else []),
                           env=dict(env, DISPLAY=display), check=True)

        subprocess.Popen([program], env=dict(program_env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"),
                         stdout=log, stderr=log)

        os.environ.update(DBUS_SESSION_BUS_ADDRESS=address, XDG_RUNTIME_DIR=runtime)
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi

        app = wait_for("the program on the accessibility bus", lambda: application(Atspi))

        def labelled(caption):
            for node in walk(app):
                for relation in node.get_relation_set():
                    if relation.get_relation_type() != Atspi.RelationType.LABELLED_BY:
                        continue
                    for i in range(relation.get_n_targets()):
                        if relation.get_target(i).get_name() == caption:
                            return node
            return None

        combo = wait_for("Combo1", lambda: labelled("Current resolution:"))

        def items():
            found = []
            for node in walk(combo):
                if node.get_role() == Atspi.Role.LIST_ITEM:
                    found.append(node.get_name())
            return found

        listed = wait_for("the modes in Combo1", items)
        expected = ["%d x %d, 32bit color, %d Hz" % (w, h, int(r + 0.5))
                    for w, h, r, _ in start_modes]
        print("Combo1 lists: %r" % listed)
        if listed != expected:
            fail("Combo1 lists %r, mutter %r" % (listed, expected))
        start_index = [i for i, m in enumerate(start_modes) if m[3]][0]
        target = 0 if start_index != 0 else 1
        start_size = (start_modes[start_index][0], start_modes[start_index][1])
        target_size = (start_modes[target][0], start_modes[target][1])
        if screen() != start_size:
            fail("the screen shows %r, not the start mode %r" % (screen(), start_size))

        def box_button(caption):
            """The button of that caption in one of the program's boxes, once it is up."""
            def find():
                for i in range(app.get_child_count()):
                    window = app.get_child_at_index(i)
                    if window is None or window.get_role() not in (
                            Atspi.Role.DIALOG, Atspi.Role.ALERT):
                        continue
                    for node in walk(window):
                        if (node.get_role() == Atspi.Role.PUSH_BUTTON and
                                node.get_name().replace("&", "") == caption):
                            return node
                return None
            return wait_for("a box with %s" % caption, find)

        def press(node):
            node.do_action(0)

        def button(name):
            return wait_for(name, lambda: [n for n in walk(app)
                                           if n.get_role() == Atspi.Role.PUSH_BUTTON and
                                           n.get_name() == name] or None)[0]

        def apply_and_keep(trigger, size):
            trigger()
            press(box_button("OK"))  # the warning
            yes = box_button("Yes")  # the question, asked in the new mode
            if not wait_for("the screen in %dx%d while asking" % size, lambda: screen() == size,
                            required=False):
                fail("the screen shows %r, not %dx%d, while asking (mutter holds %r)" %
                     (screen(), size[0], size[1], [m for m in config.modes() if m[3]]))
            press(yes)
            time.sleep(0.5)
            if screen() != size:
                fail("the screen went back to %r after Yes" % (screen(),))

        # The working list gets the focus, and the arrow keys pick the mode, once the window has
        # the keyboard.
        steps = target - start_index
        arrows = ["Down"] * steps if steps > 0 else ["Up"] * -steps
        frame = [app.get_child_at_index(i) for i in range(app.get_child_count())][0]

        def change():
            keys()
            wait_for("the window to have the keyboard",
                     lambda: frame.get_state_set().contains(Atspi.StateType.ACTIVE))
            # The focus on Change, then one tab on: Combo1 (a combo box takes no focus from a
            # screen reader's request).
            change_button = button("Change")
            actions = [change_button.get_action_name(i) for i in range(change_button.get_n_actions())]
            change_button.do_action(actions.index("SetFocus"))
            wait_for("Change to have the focus",
                     lambda: change_button.get_state_set().contains(Atspi.StateType.FOCUSED))
            keys("Tab")
            keys(*arrows)
            wait_for("Combo1 to show %r" % expected[target],
                     lambda: combo.get_name() == expected[target])
            press(button("Change"))

        apply_and_keep(change, target_size)
        now = [m for m in config.modes() if m[3]]
        if not now or (now[0][0], now[0][1]) != target_size:
            fail("mutter holds %r in force after Yes, not %r" % (now, target_size))
        print("kept %dx%d" % target_size)

        apply_and_keep(lambda: press(button("Restore to start")), start_size)
        print("back in %dx%d" % start_size)

        stored = []
        for folder, _, files in os.walk(top):
            stored += [os.path.join(folder, f) for f in files if f == "monitors.xml"]
        if stored:
            fail("mutter stored a configuration: %r" % stored)
        print("the program switches, keeps and restores through mutter on %s" % kind)
    finally:
        end_children()
        run([xserver, "stop", xstate], os.environ)
        log.close()
        shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    main()
