#pragma once

#include <string>
#include <string_view>
#include <vector>

// One line of /proc/<pid>/mountinfo, with the kernel's octal escapes (\040 for a blank, \011,
// \012, \134) undone. Paths are raw bytes, as the kernel gives them.
struct MountEntry {
    int mountId = 0;
    int parentId = 0;
    unsigned devMajor = 0; // st_dev of files on the filesystem
    unsigned devMinor = 0;
    std::string root; // the folder of the filesystem that is mounted here; "/" for all of it
    std::string mountPoint;
    std::string mountOptions;
    std::vector<std::string> optionalFields; // "shared:1", "master:2", ...
    std::string fsType;                      // "ext4", "nfs4", "fuse.sshfs"
    std::string source;                      // "/dev/sda1", "server:/export", "none"
    std::string superOptions;
    bool operator==(const MountEntry &) const = default;
};

// Parses the whole text. Malformed lines are skipped, and so is a last line without its newline,
// which was cut short; the rest keep their order.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// Undoes the escapes of one field: a backslash and three octal digits stand for that byte; any
// other backslash stands for itself.
std::string UnescapeMountField(std::string_view field);
