#pragma once

#include "file_probe.h"

// The existence test on Windows: the file's attributes, asked for exactly the name given (UTF-8,
// passed in the ANSI code page; no wildcards, since those match other names), and an ordinary
// file is one that is no directory, device, hidden file or system file.
class Win32FileProbe : public FileProbe
{
public:
    bool isOrdinaryFile(const std::string &path) override;
};
