#pragma once

#include "regional_format.h"

// The local date and time of day, as the date and time fields show them.
class LocalClock
{
public:
    virtual ~LocalClock() = default;
    virtual LocalDateTime Now() const = 0;
};
