/*
 * Runs ParseMountInfo and UnescapeMountField over saved mount tables and inline strings in the
 * Linux mountinfo format, and checks the entries they return. Fixture turns a saved table into one
 * string, the parser turns that into MountEntry values, and MountPoints reduces these to paths
 * where only the paths matter. The cases go from real tables through escapes and broken lines to
 * generated junk, and share no state, so they can run in any order.
 */
#include "mountinfo_linux.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{

std::string Fixture(const std::string &name)
{
    std::ifstream in(std::string(HOSTLENS_DISK_FIXTURES) + '/' + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that cannot be opened also reads as empty text, so this check names it; being
    // non-fatal, it lets the caller go on with an empty table.
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

std::vector<std::string> MountPoints(const std::vector<MountEntry> &mounts)
{
    std::vector<std::string> points;
    for (const MountEntry &m : mounts)
        points.push_back(m.mountPoint);
    return points;
}

TEST(MountInfo, ParsesEveryFieldOfADesktopLine)
{
    const std::vector<MountEntry> mounts = ParseMountInfo(Fixture("debian12-desktop.mountinfo"));
    // Fatal on a wrong count, because back() on an empty vector is undefined.
    ASSERT_EQ(mounts.size(), 30u);
    const MountEntry &stick = mounts.back();
    EXPECT_EQ(stick.mountId, 512);
    EXPECT_EQ(stick.parentId, 27);
    EXPECT_EQ(stick.devMajor, 8u);
    EXPECT_EQ(stick.devMinor, 17u);
    EXPECT_EQ(stick.root, "/");
    EXPECT_EQ(stick.mountPoint, "/media/anna/KINGSTON 16");
    EXPECT_EQ(stick.mountOptions, "rw,nosuid,nodev,relatime");
    EXPECT_EQ(stick.optionalFields, std::vector<std::string>{"shared:281"});
    EXPECT_EQ(stick.fsType, "vfat");
    EXPECT_EQ(stick.source, "/dev/sdb1");
    EXPECT_EQ(stick.superOptions.substr(0, 24), "rw,uid=1000,gid=1000,fma");
}

TEST(MountInfo, ReadsEveryLineOfRealTables)
{
    // Line counts of the files: every line of a real table parses.
    EXPECT_EQ(ParseMountInfo(Fixture("debian12-server.mountinfo")).size(), 33u);
    EXPECT_EQ(ParseMountInfo(Fixture("docker-container.mountinfo")).size(), 22u);
    // The expected count comes from the newlines, so this table must end with one and hold no
    // blank or malformed line.
    const std::string vm = Fixture("firecracker-vm.mountinfo");
    EXPECT_EQ(ParseMountInfo(vm).size(),
              static_cast<size_t>(std::count(vm.begin(), vm.end(), '\n')));
}

TEST(MountInfo, ContainerBindsAndNamespaceRoots)
{
    const auto container = ParseMountInfo(Fixture("docker-container.mountinfo"));
    EXPECT_EQ(container[0].optionalFields, std::vector<std::string>{"master:263"});
    EXPECT_TRUE(container[1].optionalFields.empty()); // no optional fields at all
    EXPECT_EQ(container[8].mountPoint, "/etc/resolv.conf");
    EXPECT_EQ(container[8].root.substr(0, 27), "/var/lib/docker/containers/");

    const auto server = ParseMountInfo(Fixture("debian12-server.mountinfo"));
    const auto nsfs = std::find_if(server.begin(), server.end(),
                                   [](const MountEntry &m) { return m.fsType == "nsfs"; });
    ASSERT_NE(nsfs, server.end());
    // A namespace mount's root is no path, so the parser must not demand a leading slash there, as
    // it does for mount points.
    EXPECT_EQ(nsfs->root, "net:[4026532512]");
}

TEST(MountInfo, UndoesTheKernelsEscapes)
{
    const auto mounts = ParseMountInfo(Fixture("escaped.mountinfo"));
    EXPECT_EQ(MountPoints(mounts),
              (std::vector<std::string>{"/", "/media/anna/My Passport", "/mnt/tab\there",
                                        "/mnt/new\nline", "/mnt/back\\slash",
                                        "/mnt/Fotos \xc3\x84rger"}));
    EXPECT_EQ(mounts.back().source, "anna@nas:/volume1/Fotos Familie");
    // Octal 040 is 32, a blank; the lone backslash at the end starts no full escape and stays.
    EXPECT_EQ(UnescapeMountField("a\\040b\\"), "a b\\");
    EXPECT_EQ(UnescapeMountField("\\04"), "\\04");
    EXPECT_EQ(UnescapeMountField("\\400x"), "\\400x"); // above one byte: not an escape
}

TEST(MountInfo, SkipsMalformedAndCutLines)
{
    const auto mounts = ParseMountInfo(Fixture("malformed.mountinfo"));
    std::vector<int> ids;
    for (const MountEntry &m : mounts)
        ids.push_back(m.mountId);
    EXPECT_EQ(ids, (std::vector<int>{25, 31, 33, 34}));
    EXPECT_EQ(mounts[1].mountPoint, "/mnt/ok\\04"); // an incomplete escape stays as it is
    EXPECT_EQ(mounts[2].optionalFields,
              (std::vector<std::string>{"master:7", "propagate_from:2", "unbindable"}));
    EXPECT_EQ(mounts[3].source, ""); // an empty source shows as two blanks
    EXPECT_EQ(mounts[3].superOptions, "rw");
}

TEST(MountInfo, SurvivesHostileText)
{
    EXPECT_TRUE(ParseMountInfo("").empty());
    EXPECT_TRUE(ParseMountInfo("\n\n\n").empty());
    EXPECT_TRUE(ParseMountInfo(std::string(100000, ' ') + "\n").empty());
    EXPECT_TRUE(ParseMountInfo("1 2 3:4 / / rw - ext4\n").empty());
    // The mount ID is past 2147483647, the largest 32-bit int: the line is dropped, not kept with
    // a wrapped number.
    EXPECT_TRUE(ParseMountInfo("99999999999 1 8:1 / /x rw - ext4 /dev/sda1 rw\n").empty());
    EXPECT_TRUE(ParseMountInfo("1 1 8:1 / relative rw - ext4 /dev/sda1 rw\n").empty());
    static const char nul[] = "1 1 8:1 / /a\0b rw - ext4 /dev/sda1 rw\n";
    // The length is passed because a string built from the pointer alone would end at the embedded
    // NUL; the 1 taken off is the literal's own terminator.
    const std::string withNul(nul, sizeof nul - 1);
    ASSERT_EQ(ParseMountInfo(withNul).size(), 1u);
    EXPECT_EQ(ParseMountInfo(withNul)[0].mountPoint, std::string("/a\0b", 4));

    // Lines put together from the pieces real lines are made of, in any order.
    const char *pieces[] = {"1",        "25", "8:1",       "0:", ":",    "/",     "/mnt",
                            "rw",       "-",  "ext4",      "\\", "\\04", "\\040", "\\3777",
                            "shared:1", "",   "/dev/sda1", " ",  "\n"};
    // A fixed seed gives the same junk on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    std::string junk;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The upper bits pick the piece, since the low bits of such a generator repeat after short
        // cycles.
        junk += pieces[(seed >> 16) % std::size(pieces)];
        // About a third of the pieces get no blank after them and run into the next, as "/mnt" and
        // "\\04" into "/mnt\\04".
        if ((seed >> 8) % 3)
            junk += ' ';
    }
    // How many lines parse is left open; what does parse must have an absolute mount point and a
    // filesystem type.
    for (const MountEntry &m : ParseMountInfo(junk)) {
        EXPECT_EQ(m.mountPoint.front(), '/');
        EXPECT_FALSE(m.fsType.empty());
    }
}

} // namespace
