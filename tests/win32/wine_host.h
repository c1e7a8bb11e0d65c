#pragma once

#include <chrono>
#include <optional>
#include <string>

// What a Win32 test under Wine may ask of the Linux host it runs on. On Windows none of this
// exists; under Wine it lets a test check a Win32 call against the host's own tools (xrandr
// for the display) on the same machine.
namespace winehost
{

// The path Wine gives a host path: the host's root is drive Z:.
std::string windowsPath(const std::string &hostPath);

// Runs a host shell command and gives what it wrote to its standard output; nothing when it has
// not finished within the deadline. Wine starts host programs, but gives no handle to wait on
// nor a pipe to read, so the command writes into a file of its own, which is read once it is
// complete. The command must hold no double quote.
std::optional<std::string>
commandOutput(const std::string &shellCommand,
              std::chrono::milliseconds deadline = std::chrono::seconds(60));

} // namespace winehost
