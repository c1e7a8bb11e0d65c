#pragma once

#include "command_launch.h"

#include <string>

class BackgroundWork;
class MessageBoxPort;

// A launch a window asks for, or the reason it did not happen: `commandLine` is started off the
// window's thread as work of `key` (BackgroundWork), and where nothing could be started the
// window's thread says so once the launch has ended, in a critical box: `cannotText`, then the
// launcher's reason a blank line below it. A launch asked for while the last one of `key` is
// still starting adds nothing. The launcher and the box must outlive `work`.
void LaunchOrExplain(BackgroundWork &work, const std::string &key, CommandLauncher &launcher,
                     MessageBoxPort &messages, const std::string &commandLine,
                     WindowStyle windowStyle, const std::string &cannotText);
