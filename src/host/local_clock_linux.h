#pragma once

#include "local_clock.h"

// The system clock in the time zone of the process's environment (TZ, else /etc/localtime).
class LinuxLocalClock : public LocalClock
{
public:
    LocalDateTime Now() const override;
};
