#pragma once

#include "file_probe.h"

#include <algorithm>
#include <string>
#include <vector>

// Knows the ordinary files a test lists; everything else (directories included) is no file.
// Records every name it was asked about.
class FakeFileProbe : public FileProbe
{
public:
    bool isOrdinaryFile(const std::string &path) override
    {
        asked.push_back(path);
        return std::find(files.begin(), files.end(), path) != files.end();
    }

    std::vector<std::string> files;
    std::vector<std::string> asked;
};
