#include "directories.h"

#include "system_source.h"
#include "system_text.h"

QString WindowsDirectory(SystemSource &source)
{
    return TextFromSystemBuffer(source.windowsDirectory());
}

QString SystemDirectory(SystemSource &source)
{
    return TextFromSystemBuffer(source.systemDirectory());
}
