#include "composition_linux.h"

#include "frm_about_qt.h"

LinuxComposition::LinuxComposition() : LinuxComposition(Options{}) {}

LinuxComposition::LinuxComposition(const Options &options)
    : display(options.displayName), messages(options.messages ? *options.messages : qtMessages),
      about([this] { return new frmAbout(aboutServices); })
{
}

MainFormServices LinuxComposition::mainWindow()
{
    return {system, platformText, drives, modes, launcher, messages, format, clock, about};
}
