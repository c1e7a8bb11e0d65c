#pragma once

#include <QString>

class SystemSource;

// The two system directories shown in the main window; the empty text when the host has none
// to report or the path does not fit the 255-character buffer.
QString WindowsDirectory(SystemSource &source);
QString SystemDirectory(SystemSource &source);
