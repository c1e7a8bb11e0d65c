#pragma once

#include "local_clock.h"

// A clock that shows whatever moment the test sets.
class FakeClock : public LocalClock
{
public:
    LocalDateTime Now() const override { return now; }
    LocalDateTime now{2026, 12, 22, 13, 45, 10};
};
