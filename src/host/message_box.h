#pragma once

#include <string>

// A modal message box captioned with the program's title. Style and result values are the
// classic message-box codes, because callers compare against them.
enum class MsgBoxStyle : int {
    OkOnly = 0,
    Critical = 16,            // stop sign, OK
    Information = 64,         // information icon, OK
    YesNoCancelQuestion = 35, // question icon, Yes / No / Cancel
};

enum class MsgBoxResult : int {
    Ok = 1,
    Cancel = 2,
    Yes = 6,
    No = 7,
};

class MessageBoxPort
{
public:
    virtual ~MessageBoxPort() = default;
    // Shows text (UTF-8) with the given style and returns the button that closed the box.
    virtual MsgBoxResult MsgBox(const std::string &text, MsgBoxStyle style) = 0;
};
