"""What the tests that run the real program in a session of their own share: their end (fail,
skip), the processes started on their behalf (all ended at the end, nothing else touched),
waiting for a condition, and the program's accessible tree over the accessibility bus."""

import ctypes
import os
import signal
import sys
import time

SKIPPED = 77  # ctest's SKIP_RETURN_CODE


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def skip(message):
    print("skipped: " + message)
    sys.exit(SKIPPED)


def become_subreaper():
    # Daemons started on our behalf (the accessibility bus, its registry) are reparented to us,
    # so that at the end we end every one of them and nothing else.
    PR_SET_CHILD_SUBREAPER = 36
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def children():
    me = str(os.getpid())
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if fields[1] == me:  # fields[0] is the state, fields[1] the parent's id
            found.append(int(entry))
    return found


def end_children():
    for _ in range(50):
        pids = children()
        if not pids:
            return
        for pid in pids:
            try:
                os.kill(pid, signal.SIGCONT)  # a stopped child would not see the SIGTERM
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        time.sleep(0.1)
        for pid in pids:
            try:
                os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                pass
    for pid in children():
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)


def wait_for(what, probe, seconds, required=True):
    """What `probe` finds, once it finds something; polled, since a busy machine starts things
    slowly and nothing here is timed. Past `seconds`, a failure (or None where not required)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = probe()
        if found:
            return found
        time.sleep(0.1)
    if required:
        fail("waited %d s for %s" % (seconds, what))
    return None


def walk(node, depth=0):
    """Every node of an accessible tree, depth first."""
    if node is None or depth > 12:
        return
    yield node
    for i in range(node.get_child_count()):
        yield from walk(node.get_child_at_index(i), depth + 1)


def application(Atspi, name="Hostlens"):
    """The application of that name on the accessibility bus, or None."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == name:
            return app
    return None
