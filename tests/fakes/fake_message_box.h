#pragma once

#include "message_box.h"

#include <string>

#include <deque>
#include <functional>
#include <vector>

// Records every box and answers from a script; once the script runs out it answers OK for
// OK-only boxes and Cancel for the question box.
class FakeMessageBox : public MessageBoxPort
{
public:
    struct Shown {
        std::string text;
        MsgBoxStyle style = MsgBoxStyle::OkOnly;
        bool operator==(const Shown &) const = default;
    };

    MsgBoxResult MsgBox(const std::string &text, MsgBoxStyle style) override
    {
        shown.push_back({text, style});
        if (onShow)
            onShow(text, style);
        if (!answers.empty()) {
            MsgBoxResult a = answers.front();
            answers.pop_front();
            return a;
        }
        return style == MsgBoxStyle::YesNoCancelQuestion ? MsgBoxResult::Cancel : MsgBoxResult::Ok;
    }

    std::vector<Shown> shown;
    std::deque<MsgBoxResult> answers;
    // Runs inside the box, while it "waits": lets a test look at the world at that moment.
    std::function<void(const std::string &, MsgBoxStyle)> onShow;
};
