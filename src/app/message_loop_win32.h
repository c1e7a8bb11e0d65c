#pragma once

class Win32AboutBox;
class frmHostlensWin32;

// Shows the main window (after its load handler has run) and runs the program's one message
// loop until no window of the program is left: the main window and the About dialog each keep
// it running. Every character typed in the main window reaches its key handler first and then
// goes on unchanged; the menu's shortcut keys and the dialog keys (Tab, Enter, Escape) are
// translated for the window they were typed in. Returns the program's exit code.
int RunMessageLoop(frmHostlensWin32 &main, Win32AboutBox &about);
