#pragma once

#include "file_probe.h"

// The existence test on Linux; see file_probe_linux.cpp for the rule.
class LinuxFileProbe : public FileProbe
{
public:
    bool isOrdinaryFile(const std::string &path) override;
};
