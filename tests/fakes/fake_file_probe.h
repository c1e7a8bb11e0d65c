#pragma once

#include "file_probe.h"

#include <QString>
#include <QStringList>

// Knows the ordinary files a test lists; everything else (directories included) is no file.
// Records every name it was asked about.
class FakeFileProbe : public FileProbe
{
public:
    bool isOrdinaryFile(const QString &path) override
    {
        asked.append(path);
        return files.contains(path);
    }

    QStringList files;
    QStringList asked;
};
