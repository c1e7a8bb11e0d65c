#!/usr/bin/python3
"""A stand-in for mutter's display configuration (org.gnome.Mutter.DisplayConfig) on a bus.

It serves what a test scripts, answers as mutter 43 answers (its error names and messages), and
keeps every ApplyMonitorsConfig it was sent, so that a test can see what the program asked for.
The test scripts it through a second interface on the same object:

    Script(s json)    merges the keys of the JSON object into the script (below)
    InForce() -> (iid)  the primary logical monitor's mode: width, height, rate
    Applies() -> as   every apply received so far, one line each:
                      "method=1 serial=5 0,0@1/0*:DP-1=1920x1080@60.000 1920,0@1/0:HDMI-1=..."
                      (each logical monitor: position, scale, transform, * when primary, then its
                      monitors and their modes)

Script keys:
    monitors   [{"connector", "vendor", "product", "serial",
                 "modes": [{"id", "width", "height", "refresh", "scales", "preferred_scale",
                            "current", "preferred"}]}]
    logical    [{"x", "y", "scale", "transform", "primary", "monitors": [connector, ...]}]
    serial     the serial GetCurrentState gives
    bump       true: the serial goes up with every applied change, as on X11
    allowed    ApplyMonitorsConfigAllowed
    stale      how many applies to refuse as based on stale information, whatever their serial
    errors     [{"name", "message"}]: answers for the next applies, in turn
    layout_mode

    fake_display_config.py BUS_ADDRESS
"""

import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.gnome.Mutter.DisplayConfig"
PATH = "/org/gnome/Mutter/DisplayConfig"
INTERFACE = "org.gnome.Mutter.DisplayConfig"
CONTROL = "org.hostlens.Test.FakeDisplayConfig"


class Refusal(dbus.DBusException):
    def __init__(self, name, message):
        super().__init__(message, name=name)


def invalid(message):
    return Refusal("org.freedesktop.DBus.Error.InvalidArgs", message)


class DisplayConfig(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.script = {"monitors": [], "logical": [], "serial": 1, "bump": False,
                       "allowed": True, "stale": 0, "errors": [], "layout_mode": 1}
        self.applies = []

    # --- mutter's interface -------------------------------------------------------------------

    @dbus.service.method(INTERFACE, in_signature="",
                         out_signature="ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv}")
    def GetCurrentState(self):
        s = self.script
        identities = {m["connector"]: self.identity(m) for m in s["monitors"]}
        monitors = []
        for m in s["monitors"]:
            modes = []
            for mode in m["modes"]:
                props = dbus.Dictionary({}, signature="sv")
                if mode.get("current"):
                    props["is-current"] = dbus.Boolean(True, variant_level=1)
                if mode.get("preferred"):
                    props["is-preferred"] = dbus.Boolean(True, variant_level=1)
                modes.append(dbus.Struct((
                    mode["id"], dbus.Int32(mode["width"]), dbus.Int32(mode["height"]),
                    dbus.Double(mode["refresh"]), dbus.Double(mode.get("preferred_scale", 1.0)),
                    dbus.Array([dbus.Double(x) for x in mode.get("scales", [1.0])],
                               signature="d"),
                    props)))
            monitors.append(dbus.Struct((identities[m["connector"]],
                                         dbus.Array(modes, signature="(siiddada{sv})"),
                                         dbus.Dictionary({}, signature="sv"))))
        logical = []
        for l in s["logical"]:
            logical.append(dbus.Struct((
                dbus.Int32(l["x"]), dbus.Int32(l["y"]), dbus.Double(l.get("scale", 1.0)),
                dbus.UInt32(l.get("transform", 0)), dbus.Boolean(l.get("primary", False)),
                dbus.Array([identities[c] for c in l["monitors"] if c in identities], signature="(ssss)"),
                dbus.Dictionary({}, signature="sv"))))
        props = dbus.Dictionary(
            {"layout-mode": dbus.UInt32(s["layout_mode"], variant_level=1)}, signature="sv")
        return (dbus.UInt32(s["serial"]), dbus.Array(monitors, signature="((ssss)a(siiddada{sv})a{sv})"),
                dbus.Array(logical, signature="(iiduba(ssss)a{sv})"), props)

    @dbus.service.method(INTERFACE, in_signature="uua(iiduba(ssa{sv}))a{sv}", out_signature="")
    def ApplyMonitorsConfig(self, serial, method, logical, properties):
        s = self.script
        self.applies.append(" ".join(
            ["method=%d serial=%d" % (method, serial)] +
            ["%d,%d@%g/%d%s:%s" % (l[0], l[1], l[2], l[3], "*" if l[4] else "",
                                   "+".join("%s=%s" % (m[0], m[1]) for m in l[5]))
             for l in logical]))
        if not s["allowed"]:
            raise Refusal("org.freedesktop.DBus.Error.AccessDenied",
                          "Monitor configuration via D-Bus is disabled")
        if s["stale"] > 0 or int(serial) != s["serial"]:
            s["stale"] = max(0, s["stale"] - 1)
            self.bump()
            raise Refusal("org.freedesktop.DBus.Error.AccessDenied",
                          "The requested configuration is based on stale information")
        if s["errors"]:
            error = s["errors"].pop(0)
            raise Refusal(error["name"], error["message"])
        if len(properties) > 0:
            raise invalid("Can't set layout mode")
        if len(logical) == 0:
            raise invalid("Monitors config incomplete")
        if not any(bool(l[4]) for l in logical):
            raise invalid("Config is missing primary logical")
        monitors = {m["connector"]: m for m in s["monitors"]}
        for l in logical:
            for connector, mode_id, _ in l[5]:
                if connector not in monitors:
                    raise invalid("Invalid connector '%s' specified" % connector)
                if not any(m["id"] == mode_id for m in monitors[connector]["modes"]):
                    raise invalid("Invalid mode '%s' specified" % mode_id)
        if int(method) == 0:
            return
        for m in s["monitors"]:
            for mode in m["modes"]:
                mode["current"] = False
        for l in logical:
            for connector, mode_id, _ in l[5]:
                for mode in monitors[connector]["modes"]:
                    mode["current"] = mode["id"] == mode_id
        s["logical"] = [{"x": int(l[0]), "y": int(l[1]), "scale": float(l[2]),
                         "transform": int(l[3]), "primary": bool(l[4]),
                         "monitors": [str(m[0]) for m in l[5]]} for l in logical]
        self.bump()
        self.MonitorsChanged()

    @dbus.service.signal(INTERFACE, signature="")
    def MonitorsChanged(self):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == INTERFACE and name == "ApplyMonitorsConfigAllowed":
            return dbus.Boolean(self.script["allowed"])
        raise Refusal("org.freedesktop.DBus.Error.InvalidArgs", "No such property '%s'" % name)

    # --- the test's interface -----------------------------------------------------------------

    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def Script(self, text):
        self.script.update(json.loads(text))

    @dbus.service.method(CONTROL, in_signature="", out_signature="as")
    def Applies(self):
        return dbus.Array(self.applies, signature="s")

    @dbus.service.method(CONTROL, in_signature="", out_signature="iid")
    def InForce(self):
        for l in self.script["logical"]:
            if l.get("primary") and l["monitors"]:
                for m in self.script["monitors"]:
                    if m["connector"] == l["monitors"][0]:
                        for mode in m["modes"]:
                            if mode.get("current"):
                                return (mode["width"], mode["height"], mode["refresh"])
        return (0, 0, 0.0)

    def identity(self, m):
        return dbus.Struct((m["connector"], m.get("vendor", ""), m.get("product", ""),
                            m.get("serial", "")), signature="ssss")

    def bump(self):
        if self.script["bump"]:
            self.script["serial"] += 1


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(sys.argv[1])
    service = DisplayConfig(bus)
    name = dbus.service.BusName(NAME, bus)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
