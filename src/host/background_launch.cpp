/*
 * Runs a launch as keyed background work and, in the step that follows it, shows a critical box if
 * nothing started.
 */
#include "background_launch.h"

#include "background_work.h"
#include "command_launch.h"
#include "message_box.h"

#include <memory>

void LaunchOrExplain(BackgroundWork &work, const std::string &key, CommandLauncher &launcher,
                     MessageBoxPort &messages, const std::string &commandLine,
                     WindowStyle windowStyle, const std::string &cannotText)
{
    // Held jointly by both lambdas, since a launch that outlasts the wait is still using it after
    // this function returns.
    const auto result = std::make_shared<LaunchResult>();
    auto launch = [&launcher, commandLine, windowStyle, result] {
        *result = launcher.Launch(commandLine, windowStyle);
    };
    auto explain = [&messages, cannotText, result] {
        // Still false if Launch threw or never ran, so the box then shows cannotText alone.
        if (result->started)
            return;
        std::string text = cannotText;
        if (!result->error.empty())
            text += "\n\n" + result->error;
        messages.MsgBox(text, MsgBoxStyle::Critical);
    };
    // No thread to launch from: nothing ran, so the launch failed too.
    if (work.Run(key, std::move(launch), explain) == BackgroundWork::Start::Failed)
        explain();
}
