#pragma once

#include "local_clock.h"

// The local date and time from GetLocalTime.
class Win32LocalClock : public LocalClock
{
public:
    LocalDateTime Now() const override;
};
