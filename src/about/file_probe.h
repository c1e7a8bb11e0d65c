#pragma once

#include <string>

// The existence test of the System Information launcher: is there an ordinary file of exactly
// this name? A directory of that name does not count, nor does anything else that is not a plain
// file. The name is the platform's file name as the launcher takes it.
class FileProbe
{
public:
    virtual ~FileProbe() = default;
    virtual bool isOrdinaryFile(const std::string &path) = 0;
};
