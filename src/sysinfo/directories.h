#pragma once

#include <string>

class PlatformText;
class SystemSource;

// The two system directories shown in the main window, as UTF-8; the empty text when the host
// has none to report or the path does not fit the 255-character buffer.
std::string WindowsDirectory(SystemSource &source, const PlatformText &platformText);
std::string SystemDirectory(SystemSource &source, const PlatformText &platformText);
