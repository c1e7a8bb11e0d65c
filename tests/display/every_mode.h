#pragma once

// Every record a display lists, mode 0 onwards, as the catalogue's listing reads them.
#include "display_port.h"

#include <vector>

namespace displaytest
{

inline std::vector<ModeRecord> EveryMode(DisplayPort &port)
{
    std::vector<ModeRecord> records;
    ModeRecord r;
    for (int32_t i = 0; port.enumerateMode(i, r); ++i)
        records.push_back(r);
    return records;
}

} // namespace displaytest
