#pragma once

#include <QString>

// The existence test of the System Information launcher: is there an ordinary file of exactly
// this name? A directory of that name does not count, nor does anything else that is not a plain
// file.
class FileProbe
{
public:
    virtual ~FileProbe() = default;
    virtual bool isOrdinaryFile(const QString &path) = 0;
};
