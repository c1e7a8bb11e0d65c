/*
 * Checks the posixio helpers against a real file system: descriptor ownership, whole and limited
 * reads, directory listings, link targets and the search for programs along a path. Tests on the
 * PosixIo fixture build the files, FIFOs and links they need in a scratch directory, call one
 * helper and compare the result with exact bytes or std::nullopt. The search path tests work on
 * plain strings, the PATH variable or a recording callback instead. PATH and the working directory
 * belong to the whole process, so the tests that change them put them back before they end.
 */
#include "posixio.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so names such as "a" or "fifo" can recur
// between tests without clashing.
class PosixIo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no test goes on without its directory.
        ASSERT_TRUE(m_scratch.made());
        m_dir = m_scratch.path();
    }

    std::string path(const std::string &name) const { return m_scratch.path(name); }
    // The result serves as the new file's path, which lets a test create a file inside the call
    // that reads it.
    std::string write(const std::string &name, const std::string &text, mode_t mode = 0644) const
    {
        return m_scratch.write(name, text, mode);
    }

    testsupport::ScratchDir m_scratch{"hostlens-posixio"};
    std::string m_dir;
};

TEST_F(PosixIo, FdClosesOnceAndMovesOwnership)
{
    posixio::Fd a = posixio::openFile("/dev/null");
    ASSERT_TRUE(a);
    const int raw = a.get();
    EXPECT_TRUE(::fcntl(raw, F_GETFD) & FD_CLOEXEC);

    posixio::Fd b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), raw);
    posixio::Fd c;
    c = std::move(b);
    EXPECT_EQ(c.get(), raw);
    c.reset();
    EXPECT_FALSE(c);
    // fcntl fails on a closed number. This has to be asked before the next open, which may be
    // handed the same number again.
    EXPECT_EQ(::fcntl(raw, F_GETFD), -1) << "reset closes the descriptor";

    posixio::Fd d = posixio::openFile("/dev/null");
    const int kept = d.release();
    {
        // Moving from and destroying the emptied Fd must close nothing: after release() the
        // descriptor belongs to the test, which closes it by hand.
        posixio::Fd gone(std::move(d));
    }
    EXPECT_NE(::fcntl(kept, F_GETFD), -1) << "a released descriptor stays open";
    ::close(kept);

    EXPECT_FALSE(posixio::openFile(path("missing")));
    // The explicit length 11 keeps the NUL and the "x" after the nine characters of /dev/null. Cut
    // at the NUL, the path would name a device that opens, so only a refusal passes.
    EXPECT_FALSE(posixio::openFile(std::string("/dev/null\0x", 11))) << "a NUL cuts no path short";
}

TEST_F(PosixIo, ReadAllStartsAtTheBeginningEachTimeAndStopsAtTheLimit)
{
    const std::string text(40000, 'x');
    posixio::Fd fd = posixio::openFile(write("big", text + "tail"));
    ASSERT_TRUE(fd);
    char skip[10];
    // Moves the descriptor's offset to 10, so the reads below match the full 40004 bytes only if
    // they don't start from the current offset.
    ASSERT_EQ(::read(fd.get(), skip, sizeof skip), 10);
    // A directory opens read-only but read() on it fails, which gives the loop a valid descriptor
    // with a failing read.
    posixio::Fd dir = posixio::openFile(m_dir, O_RDONLY | O_DIRECTORY);

    // A kernel file's reader stops at a short read only: a file of many full reads comes whole.
    for (const auto read : {&posixio::readAll, &posixio::readGenerated}) {
        SCOPED_TRACE(read == &posixio::readAll ? "readAll" : "readGenerated");
        EXPECT_EQ(read(fd.get(), 1 << 20), text + "tail");
        EXPECT_EQ(read(fd.get(), 1 << 20), text + "tail") << "read again from offset 0";
        EXPECT_EQ(read(fd.get(), 5), "xxxxx");
        EXPECT_EQ(read(fd.get(), 0), "");
        EXPECT_EQ(read(-1, 10), std::nullopt);
        EXPECT_EQ(read(dir.get(), 10), std::nullopt) << "a failed read is no text";
    }
}

TEST_F(PosixIo, ReadFileTakesRegularFilesOnly)
{
    EXPECT_EQ(posixio::readFile(write("a", "one\ntwo\n")), "one\ntwo\n");
    EXPECT_EQ(posixio::readFile(write("empty", "")), "");
    EXPECT_EQ(posixio::readFile(path("a"), 3), "one");
    EXPECT_EQ(posixio::readFile(path("missing")), std::nullopt);
    EXPECT_EQ(posixio::readFile(m_dir), std::nullopt);
    // A read of this device never reaches an end, so it has to be refused by its type.
    EXPECT_EQ(posixio::readFile("/dev/zero"), std::nullopt);

    // A FIFO with no writer would block a plain open forever.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    EXPECT_EQ(posixio::readFile(path("fifo")), std::nullopt);

    const std::optional<std::string> proc = posixio::readFile("/proc/self/stat");
    ASSERT_TRUE(proc);
    EXPECT_FALSE(proc->empty()) << "kernel files, which stat as empty, are read whole";
}

TEST_F(PosixIo, OpenRegularFileRefusesEverythingElse)
{
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    EXPECT_TRUE(posixio::openRegularFile(write("a", "x")));
    for (const std::string &other : {path("fifo"), m_dir, std::string("/dev/null"), path("none")})
        EXPECT_FALSE(posixio::openRegularFile(other)) << other;
}

TEST_F(PosixIo, ReadAttributeDropsOneTrailingNewline)
{
    const posixio::Fd dir = posixio::openFile(m_dir, O_RDONLY | O_DIRECTORY);
    ASSERT_TRUE(dir);
    write("size", "1953525168\n");
    write("model", "WDC WD10  \n\n");
    write("bare", "bare");
    EXPECT_EQ(posixio::readAttribute(dir.get(), "size"), "1953525168");
    // Only the last newline goes; the one before it and the padding spaces are part of the value.
    EXPECT_EQ(posixio::readAttribute(dir.get(), "model"), "WDC WD10  \n");
    EXPECT_EQ(posixio::readAttribute(dir.get(), "bare"), "bare");
    EXPECT_EQ(posixio::readAttribute(dir.get(), "missing"), std::nullopt);
    // An absolute path makes openat-style lookups ignore the directory descriptor, so AT_FDCWD
    // serves here and for the /proc file below.
    EXPECT_EQ(posixio::readAttribute(AT_FDCWD, path("size")), "1953525168");

    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    // Returning at all is the point: a FIFO without a writer gives no text instead of a wait.
    EXPECT_EQ(posixio::readAttribute(dir.get(), "fifo").value_or(""), "");

    const std::optional<std::string> kernel =
        posixio::readAttribute(AT_FDCWD, "/proc/sys/kernel/ostype");
    EXPECT_EQ(kernel, "Linux");
}

TEST_F(PosixIo, ListDirectoryNamesEveryEntryButDotAndDotDot)
{
    EXPECT_EQ(posixio::listDirectory(m_dir), std::vector<std::string>{});
    write("a", "");
    write("\xff\xfe", "");
    fs::create_directory(path("sub"));
    std::optional<std::vector<std::string>> names = posixio::listDirectory(m_dir);
    ASSERT_TRUE(names);
    // Directory order is unspecified. std::string compares bytes as unsigned, so the name starting
    // with 0xff sorts last.
    std::sort(names->begin(), names->end());
    EXPECT_EQ(*names, (std::vector<std::string>{"a", "sub", "\xff\xfe"}));

    EXPECT_EQ(posixio::listDirectory(path("missing")), std::nullopt);
    EXPECT_EQ(posixio::listDirectory(path("a")), std::nullopt) << "a file is no directory";
}

TEST_F(PosixIo, ReadLinkGivesLongTargetsWhole)
{
    // 502 bytes in all. The target need not exist, since a symlink stores it as plain text.
    const std::string longTarget = "/" + std::string(300, 'd') + "/" + std::string(200, 'e');
    ASSERT_EQ(::symlink(longTarget.c_str(), path("long").c_str()), 0);
    ASSERT_EQ(::symlink("rel/x", path("short").c_str()), 0);
    EXPECT_EQ(posixio::readLink(path("long")), longTarget);
    EXPECT_EQ(posixio::readLink(path("short")), "rel/x");
    EXPECT_EQ(posixio::readLink(write("file", "")), std::nullopt);
    EXPECT_EQ(posixio::readLink(path("missing")), std::nullopt);
}

TEST_F(PosixIo, IsExecutableFileWantsARegularFileWithExecutePermission)
{
    write("tool", "#!/bin/sh\n", 0755);
    write("text", "", 0644);
    write("ownerOnly", "", 0700);
    fs::create_directory(path("folder")); // directories are "executable" to access(2)
    ::chmod(path("folder").c_str(), 0755);
    ASSERT_EQ(::symlink("tool", path("link").c_str()), 0);
    ASSERT_EQ(::symlink("missing", path("dangling").c_str()), 0);

    const struct {
        const char *name;
        bool executable;
    } cases[] = {
        {"tool", true}, {"text", false},     {"ownerOnly", true}, {"folder", false},
        {"link", true}, {"dangling", false}, {"missing", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(posixio::isExecutableFile(path(c.name)), c.executable) << c.name;
        // "text" is the one case where the two answers differ: regular but not executable. "link"
        // counts as regular because the link is followed to "tool".
        EXPECT_EQ(posixio::isRegularFile(path(c.name)),
                  c.executable || std::string(c.name) == "text")
            << c.name;
    }
    EXPECT_FALSE(posixio::isRegularFile(""));
    EXPECT_FALSE(posixio::isExecutableFile(""));
    EXPECT_FALSE(posixio::isExecutableFile(path("tool") + std::string("\0x", 2)));

    // Only the group may run it: the owner may not, unless the owner is root.
    write("groupOnly", "", 0010);
    // The kernel applies the owner's bits to the owner even when the group's would allow more;
    // root may execute once any execute bit is set.
    EXPECT_EQ(posixio::isExecutableFile(path("groupOnly")), ::geteuid() == 0);
}

TEST(PosixIoSearchPath, SplitKeepsOnlyAbsoluteDirectoriesInOrder)
{
    const struct {
        const char *value;
        std::vector<std::string> dirs;
    } cases[] = {
        {"/usr/local/bin:/usr/bin:/bin", {"/usr/local/bin", "/usr/bin", "/bin"}},
        {"", {}},
        {":", {}},
        {"::/usr/bin::", {"/usr/bin"}},
        {".:/usr/bin", {"/usr/bin"}},
        {"bin:./bin:../x:/opt/x/", {"/opt/x/"}},
        {"/a b:~/bin:/c", {"/a b", "/c"}},
        {"/usr/bin:/usr/bin", {"/usr/bin", "/usr/bin"}},
        {"/\xff\xfe/bin", {"/\xff\xfe/bin"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(posixio::splitSearchPath(c.value), c.dirs) << '"' << c.value << '"';
}

TEST(PosixIoSearchPath, EnvironmentPathOrTheSystemDefault)
{
    const char *saved = std::getenv("PATH");
    // Copied because setenv may invalidate the pointer getenv returned; afterwards the pointer is
    // only tested for null.
    const std::string kept = saved ? saved : "";

    ::setenv("PATH", "/x:.:/y", 1);
    EXPECT_EQ(posixio::environmentSearchPath(), (std::vector<std::string>{"/x", "/y"}));
    ::setenv("PATH", "", 1);
    EXPECT_EQ(posixio::environmentSearchPath(), std::vector<std::string>{}) << "set but empty";
    ::unsetenv("PATH");
    const std::vector<std::string> fallback = posixio::environmentSearchPath();
    EXPECT_NE(std::find(fallback.begin(), fallback.end(), "/bin"), fallback.end());

    // If PATH was not set at the start, the unsetenv above has already restored that state.
    if (saved)
        ::setenv("PATH", kept.c_str(), 1);
}

TEST_F(PosixIo, FindInPathTakesTheFirstExecutableFile)
{
    const std::string one = path("one"), two = path("two"), raw = path("\xff\xfe");
    for (const std::string &d : {one, two, raw})
        fs::create_directory(d);
    write("one/tool", "", 0644);           // not executable: passed over
    fs::create_directory(path("one/dir")); // a directory of that name: passed over
    write("two/tool", "", 0755);
    write("two/dir", "", 0755);
    write("\xff\xfe/only", "", 0755);

    // The slash added to the second directory must not be doubled: the result expected is two +
    // "/tool".
    const std::vector<std::string> dirs = {one, two + "/", raw};
    EXPECT_EQ(posixio::findInPath("tool", dirs), two + "/tool");
    EXPECT_EQ(posixio::findInPath("dir", dirs), two + "/dir");
    EXPECT_EQ(posixio::findInPath("only", dirs), raw + "/only") << "directory bytes need no UTF-8";
    EXPECT_EQ(posixio::findInPath("absent", dirs), std::nullopt);
    EXPECT_EQ(posixio::findInPath("", dirs), std::nullopt);
    // The file two/tool exists under m_dir and is executable, so the slash in the name is the only
    // ground for finding nothing.
    EXPECT_EQ(posixio::findInPath("two/tool", {m_dir}), std::nullopt) << "a path is no name";
    EXPECT_EQ(posixio::findInPath("tool", {}), std::nullopt);

    // Relative and empty directories are never searched, whatever the working directory holds.
    const std::string cwd = fs::current_path().string();
    fs::current_path(two);
    // From inside "two", the entries "." and "../two" do lead to an executable tool, so a search
    // that accepted relative directories would find it.
    EXPECT_EQ(posixio::findInPath("tool", {"", ".", "./", "two", "../two"}), std::nullopt);
    fs::current_path(m_dir);
    // Now the relative "two" leads to the tool as well, yet the answer must come from the absolute
    // entry after it.
    EXPECT_EQ(posixio::findInPath("tool", {"two", m_dir + "/two"}), m_dir + "/two/tool");
    fs::current_path(cwd);
}

TEST(PosixIoSearchPath, FindInPathAsksItsOwnTestInSearchOrder)
{
    std::vector<std::string> asked;
    const auto test = [&asked](const std::string &path) {
        asked.push_back(path);
        return path == "/b/x";
    };
    EXPECT_EQ(posixio::findInPath("x", {"/a/", "rel", "/b", "/c"}, test), "/b/x");
    // "rel" is skipped without being asked about, and "/c" is not reached because the search stops
    // at the first accepted path.
    EXPECT_EQ(asked, (std::vector<std::string>{"/a/x", "/b/x"}));
    EXPECT_EQ(posixio::findInPath("x", {"/b"}, {}), std::nullopt) << "no test, nothing found";
}

} // namespace
