#include "composition_linux.h"

#include "frm_about_qt.h"

LinuxComposition::LinuxComposition() : LinuxComposition(Options{}) {}

namespace
{
LinuxDriveSource::Options DrivesOf(const LinuxComposition::Options &options)
{
    LinuxDriveSource::Options drives;
    drives.probeProgram = options.driveProbe;
    return drives;
}
} // namespace

LinuxComposition::LinuxComposition(const Options &options)
    : drives(DrivesOf(options)), display(options.displayName),
      messages(options.messages ? *options.messages : qtMessages),
      about([this] { return new frmAbout(aboutServices); })
{
}

MainFormServices LinuxComposition::mainWindow()
{
    return {system,   platformText, drives, modes, launcher,
            messages, format,       clock,  about, windowThread};
}
