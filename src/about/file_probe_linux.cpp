// The existence test on Linux.
//
// Rule: the name is taken exactly as given, byte for byte in the file system's encoding and with
// the file system's case; nothing is expanded or translated (a backslash is an ordinary character
// in a Linux file name, not a separator). It counts when stat(2) finds a regular file there.
// Symbolic links are followed, as starting a program through one would: a link to a regular file
// counts, a link to a directory or a dangling link does not. Directories, devices, pipes and
// sockets never count. Linux has no hidden or system attribute (a leading dot only keeps a name
// out of listings), so no file is left out for one. An empty name and one with a zero character
// in it name no file.
#include "file_probe_linux.h"

#include "posixio.h"

bool LinuxFileProbe::isOrdinaryFile(const std::string &path)
{
    return posixio::isRegularFile(path);
}
