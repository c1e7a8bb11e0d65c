#pragma once

// The program's one About dialog, as the main window's About command shows it: modeless and
// without an owner, loaded on the first show and again after it has been closed, brought
// forward while it is open.
class AboutBox
{
public:
    virtual ~AboutBox() = default;
    virtual void Show() = 0;
};
