#pragma once

class Win32AboutBox;

namespace win32
{
class FormWindow;
}

// Runs the program's one message loop, the main window shown, until no window of the program is
// left: the main window and the About dialog each keep it running. Each window translates its
// own messages first (key preview, the menu's shortcut keys and the dialog keys: Tab, Enter,
// Escape). Returns the program's exit code.
int RunMessageLoop(win32::FormWindow &main, Win32AboutBox &about);
