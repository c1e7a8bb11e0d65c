#include "composition_linux.h"

#include "display_driver_xrandr.h"
#ifdef HOSTLENS_DISPLAY_DRIVER_GNOME
#include "display_driver_gnome_qt.h"
#endif
#ifdef HOSTLENS_DISPLAY_DRIVER_WAYLAND
#include "display_drivers_wayland.h"
#endif
#include "frm_about_qt.h"
#include "session_bus_qt.h"

#include <cstdlib>

namespace
{

// The bus daemon answers this itself; a bus that does not answer in time counts as no GNOME.
[[maybe_unused]] constexpr int BusCheckMs = 500;

[[maybe_unused]] bool WaylandSession()
{
    const char *socket = std::getenv("WAYLAND_DISPLAY");
    return socket && *socket;
}

} // namespace

// The driver of this desktop, in this order:
// 1. GNOME (mutter, on X11 and Wayland alike): the session bus has an owner of mutter's display
//    configuration. One round trip to the bus where the session has one; none where it has not.
//    Mutter knows no depth: on Wayland every client draws in 32 bits, on X11 the driver gives
//    the X server's, as the XRandR driver would.
// 2. Other Wayland desktops (WAYLAND_DISPLAY names a compositor that answers), by the
//    output-management protocols their compositor offers: KDE Plasma's, wlroots', or none, when
//    the driver reads the mode in force and refuses every change.
// 3. Otherwise X11 through XRandR (which refuses switches on Xwayland).
// A build without the GNOME or the Wayland driver (HOSTLENS_DISPLAY_DRIVERS) skips its step.
std::unique_ptr<DisplayPort> OpenDisplayDriver(const std::string &displayName,
                                               [[maybe_unused]] const QDBusConnection &sessionBus)
{
#ifdef HOSTLENS_DISPLAY_DRIVER_GNOME
    if (HasGnomeDisplayConfig(sessionBus, BusCheckMs)) {
        const int32_t bitsPerPixel =
            WaylandSession() ? 32 : XBitsPerPixel(displayName).value_or(32);
        return std::make_unique<GnomeDisplayDriver>(sessionBus, bitsPerPixel);
    }
#endif

#ifdef HOSTLENS_DISPLAY_DRIVER_WAYLAND
    if (WaylandSession())
        if (std::unique_ptr<DisplayPort> wayland = OpenWaylandDisplayDriver())
            return wayland;
#endif

    return std::make_unique<XrandrDisplayDriver>(displayName);
}

LinuxDisplay::LinuxDisplay(const std::string &displayName,
                           std::function<QDBusConnection()> sessionBus)
    : m_choosing([this, displayName, sessionBus] {
          m_chosen = OpenDisplayDriver(displayName, sessionBus ? sessionBus() : SessionBus());
      })
{
}

LinuxDisplay::~LinuxDisplay()
{
    m_choosing.join(); // the driver goes here, not on the choosing thread
}

DisplayPort &LinuxDisplay::driver() const
{
    m_choosing.join();
    return *m_chosen;
}

const DisplayPort &LinuxDisplay::chosen() const
{
    return driver();
}

bool LinuxDisplay::enumerateMode(int32_t modeNumber, ModeRecord &record)
{
    return driver().enumerateMode(modeNumber, record);
}

CurrentDisplayMode LinuxDisplay::currentMode()
{
    return driver().currentMode();
}

DisplayChangeResult LinuxDisplay::changeMode(const ModeRecord &record)
{
    return driver().changeMode(record);
}

DisplayConfiguration LinuxDisplay::captureConfiguration()
{
    return driver().captureConfiguration();
}

DisplayChangeResult LinuxDisplay::restoreConfiguration(const DisplayConfiguration &configuration)
{
    return driver().restoreConfiguration(configuration);
}

bool LinuxDisplay::allowsModeChanges()
{
    return driver().allowsModeChanges();
}

std::optional<int64_t> LinuxDisplay::refreshMilliHz(const ModeRecord &record) const
{
    return driver().refreshMilliHz(record);
}

LinuxComposition::LinuxComposition() : LinuxComposition(Options{}) {}

namespace
{
LinuxDriveSource::Options DrivesOf(const LinuxComposition::Options &options)
{
    LinuxDriveSource::Options drives;
    drives.probeProgram = options.driveProbe;
    drives.selfServesAsProbe = options.selfServesAsProbe;
    return drives;
}
} // namespace

LinuxComposition::LinuxComposition(const Options &options)
    : drives(DrivesOf(options)), display(options.displayName, options.sessionBus),
      messages(options.messages ? *options.messages : qtMessages),
      about([this] { return new frmAbout(aboutServices); })
{
}

MainFormServices LinuxComposition::mainWindow()
{
    return {system,   platformText, drives, modes, launcher,
            messages, format,       clock,  about, windowThread};
}
