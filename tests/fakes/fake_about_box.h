#pragma once

#include "about_box.h"

// Counts the About commands that reached it.
class FakeAboutBox : public AboutBox
{
public:
    void Show() override { ++shows; }
    int shows = 0;
};
