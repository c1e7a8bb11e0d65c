/*
 * Starts real child processes through LinuxCommandLauncher and checks what reached them. The
 * fixture gives each test a scratch folder with a bin directory and names an output file in
 * HOSTLENS_PROBE_OUT, which the child inherits. A probe program or a small shell script writes its
 * record there, and the test reads it back after the child has run. Environment, working directory
 * and descriptors belong to the whole test process, so tests that change them put them back before
 * asserting on the launch result.
 */
#include "command_launch_linux.h"
#include "posixio.h"
#include "child_process.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// What the probe program recorded about its own start.
struct ProbeRecord {
    // Argument 0 comes first, followed by the arguments as the child received them.
    Strings arguments;
    std::string standardInput;
    std::string standardError;
    // The tests expect this to be empty: a descriptor that slipped through to the child would show
    // up here.
    std::string otherDescriptors;
    bool sessionLeader = false;
    pid_t pid = 0;
};

// The NUL-ended entries of a probe record, without the empty tail after the last NUL.
Strings entriesOf(const std::string &text)
{
    Strings entries;
    std::size_t start = 0;
    // For "a", NUL, "bc", NUL the first NUL is at 1 and gives "a", the next at 4 gives "bc", and
    // the search from 5 finds nothing. Two NULs in a row give an empty entry, so empty arguments
    // are kept, while text without a closing NUL is dropped.
    for (std::size_t nul; (nul = text.find('\0', start)) != std::string::npos; start = nul + 1)
        entries.push_back(text.substr(start, nul - start));
    return entries;
}

// Gives up after a generous deadline, so a launch that never happens fails instead of hanging.
bool eventually(const std::function<bool()> &condition)
{
    return proc::WaitUntil(condition, std::chrono::seconds(30));
}

// True when `pid` has ended and is still waiting for its parent to collect it.
bool isZombieChild(pid_t pid)
{
    siginfo_t info{};
    // WNOWAIT leaves the child uncollected, so asking does not itself remove the zombie being
    // looked for. With WNOHANG a child still running also returns 0, but si_pid stays 0, so the
    // comparison is needed. False therefore covers both a running child and one already collected.
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

class CommandLaunchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE(m_scratch.made());
        m_dir = m_scratch.path();
        m_bin = m_scratch.path("bin");
        fs::create_directory(m_bin);
        // The file is only named here, not created: its absence means that no probe has written a
        // record yet.
        m_out = m_scratch.path("probe.out");
        ::setenv("HOSTLENS_PROBE_OUT", m_out.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("HOSTLENS_PROBE_OUT"); }

    // Puts the probe program at path (made under the temporary folder).
    std::string installProbe(const std::string &relativePath)
    {
        const std::string path = m_scratch.path(relativePath);
        fs::create_directories(fs::path(path).parent_path());
        // Without an overwrite option copy_file throws when the target exists, so a test can
        // install each path just once.
        fs::copy_file(HOSTLENS_ARGV_PROBE, path);
        ::chmod(path.c_str(), 0700);
        return path;
    }

    std::string writeFile(const std::string &relativePath, const std::string &content,
                          bool executable)
    {
        // Without the execute bits the file can be found but not run, which the failure test
        // relies on.
        return m_scratch.write(relativePath, content, executable ? 0700 : 0600);
    }

    // Waits until every child has ended and been collected, without asking the launcher to.
    static bool waitForChildren(const LinuxCommandLauncher &launcher)
    {
        return eventually([&] { return launcher.unreapedChildren() == 0; });
    }

    // Empty while the record is missing or too short, so it can be polled until the child has
    // written it.
    std::optional<ProbeRecord> readProbe() const
    {
        const std::optional<std::string> text = posixio::readFile(m_out);
        if (!text)
            return std::nullopt;
        Strings entries = entriesOf(*text);
        // Five fixed fields follow the arguments, and argument 0 is expected too, which makes six
        // the smallest full record.
        if (entries.size() < 6)
            return std::nullopt;
        // Removes the last entry and returns it without its label of `prefix` characters. An entry
        // shorter than its label would make substr throw.
        const auto take = [&entries](std::size_t prefix) {
            std::string last = entries.back().substr(prefix);
            entries.pop_back();
            return last;
        };
        ProbeRecord record;
        // The fields are taken from the back, so these calls must run in the reverse of the
        // record's order. With seven entries, five are taken and the remaining two are the
        // arguments, however many blanks or odd characters those hold.
        record.pid = static_cast<pid_t>(std::atoi(take(4).c_str()));
        record.sessionLeader = take(0) == "leader=1";
        record.otherDescriptors = take(4);
        record.standardError = take(7);
        record.standardInput = take(6);
        record.arguments = entries;
        return record;
    }

    testsupport::ScratchDir m_scratch{"hostlens-launch"};
    std::string m_dir;
    std::string m_bin;
    std::string m_out;
};

} // namespace

TEST_F(CommandLaunchTest, ShellMetacharactersArriveAsPlainArgumentText)
{
    installProbe("bin/probe");
    const std::string pwned = m_dir + "/pwned";
    LinuxCommandLauncher launcher(Strings{m_bin});
    // A descriptor of ours without close-on-exec must still not reach the child.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    // Every piece here would act in a shell: a separator, a pipe, two substitutions and a
    // redirection, each aimed at the same marker file, then a glob, a home sign and a variable.
    const std::string line = "probe a;b c|d && $(touch " + pwned + ") `touch " + pwned + "` > " +
                             pwned + " \"x y\" 'z' * ~ \\$HOME";
    const LaunchResult result = launcher.Launch(line, WindowStyle::NormalFocus);
    ::close(leaked);
    ASSERT_EQ(result, (LaunchResult{true, {}}));
    ASSERT_TRUE(waitForChildren(launcher));

    const auto record = readProbe();
    ASSERT_TRUE(record);
    // Only blanks split and only double quotes group, so "x y" loses its quotes and stays whole,
    // while single quotes are ordinary text. The backslash before $HOME stays because no double
    // quote follows it.
    EXPECT_EQ(record->arguments,
              (Strings{"probe", "a;b", "c|d", "&&", "$(touch", pwned + ")", "`touch", pwned + "`",
                       ">", pwned, "x y", "'z'", "*", "~", "\\$HOME"}));
    // Had a shell seen the line, touch or the redirection would have created this file.
    EXPECT_FALSE(fs::exists(pwned));
    EXPECT_EQ(record->standardInput, "/dev/null");
    EXPECT_EQ(record->otherDescriptors, "");
    EXPECT_TRUE(record->sessionLeader);
}

TEST_F(CommandLaunchTest, AClosedStderrOfOursBecomesDevNullForTheChild)
{
    installProbe("bin/probe");
    LinuxCommandLauncher launcher(Strings{m_bin});
    // The copy gets a number of 3 or higher, clear of the standard ones, and closes on exec, so it
    // cannot appear among the child's other descriptors.
    const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    ASSERT_GE(saved, 0);
    ::close(STDERR_FILENO);
    // While 2 is free, a descriptor the launcher opens may be given that very number. The result
    // is only checked after stderr is restored, so that failure messages have somewhere to go.
    const LaunchResult result = launcher.Launch("probe", WindowStyle::NormalFocus);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ASSERT_TRUE(result.started);
    ASSERT_TRUE(waitForChildren(launcher));
    const auto record = readProbe();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->standardError, "/dev/null");
    EXPECT_EQ(record->otherDescriptors, "");
}

TEST_F(CommandLaunchTest, UnquotedPathWithBlanksSkipsADirectoryOfTheShorterName)
{
    fs::create_directory(m_dir + "/My"); // the first candidate, a directory
    const std::string probe = installProbe("My Tools/info");
    // An empty search path is enough, because a name with a slash is taken as a path. The cut
    // after "My" names the directory and must be passed over, and the next cut gives "My
    // Tools/info".
    LinuxCommandLauncher launcher(Strings{});
    ASSERT_TRUE(launcher.Launch(probe + " --all", WindowStyle::MinimizedFocus).started);
    ASSERT_TRUE(waitForChildren(launcher));
    const auto record = readProbe();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, (Strings{probe, "--all"}));
}

TEST_F(CommandLaunchTest, PathsThatAreNotUtf8ReachTheSystemByteForByte)
{
    // Bytes such as 0xff and a lone 0xe9 are not valid UTF-8, so a detour through a decoded text
    // type could change them and miss the file.
    const std::string odd = "odd\xff\xfe dir";
    fs::create_directory(m_dir + "/" + odd);
    const std::string probe = installProbe(odd + "/pr\xe9obe");
    LinuxCommandLauncher launcher(Strings{m_dir + "/" + odd});
    ASSERT_TRUE(launcher.Launch("pr\xe9obe \xe9t\xe9", WindowStyle::NormalFocus).started)
        << "found on the search path";
    ASSERT_TRUE(waitForChildren(launcher));
    auto record = readProbe();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, (Strings{"pr\xe9obe", "\xe9t\xe9"}));

    // Without this the second read could succeed on the record of the first launch.
    fs::remove(m_out);
    ASSERT_TRUE(launcher.Launch(probe, WindowStyle::NormalFocus).started)
        << "named by its full path";
    ASSERT_TRUE(waitForChildren(launcher));
    record = readProbe();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, Strings{probe});
}

TEST_F(CommandLaunchTest, StartHandsTheLinkToXdgOpenOnTheSearchPath)
{
    // The script writes to a side file and renames it, so the output appears complete or not at
    // all.
    writeFile("bin/xdg-open",
              "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done"
              " > \"$HOSTLENS_PROBE_OUT.part\" && mv \"$HOSTLENS_PROBE_OUT.part\""
              " \"$HOSTLENS_PROBE_OUT\"\n",
              true);
    const std::string link = "mailto:someone@example.org?subject=Hostlens 1.0.0&body=a;b|c";
    for (const std::string start : {"Start", "start", "START"}) {
        SCOPED_TRACE(start);
        fs::remove(m_out);
        LinuxCommandLauncher launcher(Strings{m_bin});
        ASSERT_TRUE(launcher.Launch(start + " " + link, WindowStyle::MinimizedFocus).started);
        ASSERT_TRUE(waitForChildren(launcher));
        const std::optional<std::string> text = posixio::readFile(m_out);
        ASSERT_TRUE(text);
        // For a script the system hands the interpreter the file's path, so $0 is the full path
        // and not the bare name. The link's blanks and semicolon must survive in one argument.
        EXPECT_EQ(entriesOf(*text), (Strings{m_bin + "/xdg-open", link}));
    }
}

TEST_F(CommandLaunchTest, ARealStartOnTheSearchPathIsRunInstead)
{
    installProbe("bin/Start");
    LinuxCommandLauncher launcher(Strings{m_bin});
    ASSERT_TRUE(launcher.Launch("Start https://example.org/", WindowStyle::MinimizedFocus).started);
    ASSERT_TRUE(waitForChildren(launcher));
    const auto record = readProbe();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, (Strings{"Start", "https://example.org/"}));
}

TEST_F(CommandLaunchTest, DefaultSearchPathIsTheEnvironment)
{
    installProbe("bin/probe");
    const char *saved = std::getenv("PATH");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::string savedPath = saved ? saved : "";
    ::setenv("PATH", m_bin.c_str(), 1);
    // Both construction and launch happen while PATH is changed, and the assertions wait until it
    // is restored.
    LinuxCommandLauncher launcher;
    const LaunchResult result = launcher.Launch("probe from-path", WindowStyle::NormalFocus);
    ::setenv("PATH", savedPath.c_str(), 1);
    ASSERT_TRUE(result.started) << result.error;
    ASSERT_TRUE(waitForChildren(launcher));
    const auto record = readProbe();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, (Strings{"probe", "from-path"}));
}

TEST_F(CommandLaunchTest, RelativePathEntriesNeverRunAPlantedProgram)
{
    // A Start and an xdg-open planted in the working directory and in a relative "bin".
    installProbe("Start");
    installProbe("xdg-open");
    installProbe("bin/Start");
    installProbe("bin/xdg-open");
    const fs::path cwd = fs::current_path();
    fs::current_path(m_dir);
    const char *saved = std::getenv("PATH");
    const std::string savedPath = saved ? saved : "";
    ::setenv("PATH", ".:bin::./bin", 1);
    // The changed PATH holds a dot, relative names and an empty entry, all of which would lead to
    // the planted programs from this working directory.
    LinuxCommandLauncher fromEnvironment;
    const LaunchResult first =
        fromEnvironment.Launch("Start https://example.org/", WindowStyle::MinimizedFocus);
    ::setenv("PATH", savedPath.c_str(), 1);
    LinuxCommandLauncher given(Strings{".", "bin", ""});
    const LaunchResult second = given.Launch("start mailto:a@b", WindowStyle::MinimizedFocus);
    fs::current_path(cwd);

    for (const LaunchResult &result : {first, second}) {
        EXPECT_FALSE(result.started);
        // Start is not found as a program, so the line falls back to opening a link, and the error
        // names the opener that is missing.
        EXPECT_NE(result.error.find("xdg-open"), std::string::npos) << result.error;
    }
    EXPECT_EQ(fromEnvironment.unreapedChildren() + given.unreapedChildren(), 0u);
    EXPECT_FALSE(fs::exists(m_out)) << "a planted program ran";
}

TEST_F(CommandLaunchTest, AnEndedChildIsCollectedWithoutAnotherLaunch)
{
    installProbe("bin/probe");
    LinuxCommandLauncher launcher(Strings{m_bin});
    ASSERT_TRUE(launcher.Launch("probe", WindowStyle::NormalFocus).started);
    ASSERT_TRUE(eventually([&] { return readProbe().has_value(); }));
    const pid_t pid = readProbe()->pid;
    ASSERT_GT(pid, 0);
    // Nothing more is asked of the launcher: the child must not stay behind as a zombie.
    EXPECT_TRUE(eventually([&] { return !isZombieChild(pid); }));
    EXPECT_TRUE(waitForChildren(launcher));
    // This call would collect the child if it were still there; -1 shows that the launcher's side
    // has already done so.
    siginfo_t info{};
    EXPECT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG), -1)
        << "collected already";
}

TEST_F(CommandLaunchTest, AChildOutlivingTheLauncherIsStillCollected)
{
    // The child ends once the test lets it, after the launcher has gone; left alone, it gives up
    // waiting after half a minute or so.
    writeFile("bin/slow",
              "#!/bin/sh\n"
              "n=0\n"
              "while [ ! -e \"$HOSTLENS_PROBE_OUT.go\" ] && [ $n -lt 3000 ]; do\n"
              "    sleep 0.01\n"
              "    n=$((n + 1))\n"
              "done\n"
              "echo $$ > \"$HOSTLENS_PROBE_OUT\"\n",
              true);
    {
        LinuxCommandLauncher launcher(Strings{m_bin});
        ASSERT_TRUE(launcher.Launch("slow", WindowStyle::NormalFocus).started);
        // The count is certain because the script cannot end before the .go file exists, short of
        // its own time limit.
        EXPECT_EQ(launcher.unreapedChildren(), 1u);
    }
    writeFile("probe.out.go", "", false); // "$HOSTLENS_PROBE_OUT.go": the child may end now
    std::optional<std::string> text;
    // The shell creates the file before echo fills it, so an empty read is possible; the closing
    // newline shows that the whole number has arrived.
    ASSERT_TRUE(
        eventually([&] { return (text = posixio::readFile(m_out)) && text->ends_with('\n'); }));
    const pid_t pid = static_cast<pid_t>(std::atoi(text->c_str()));
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(eventually([&] { return !isZombieChild(pid); }));
}

TEST_F(CommandLaunchTest, FailuresAreReportedNotRaised)
{
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // escape.
    writeFile("bin/garbage",
              "\x7f"
              "ELF not really",
              true);
    writeFile("bin/notexec", "#!/bin/sh\n", false);
    fs::create_directory(m_bin + "/adir");
    LinuxCommandLauncher launcher(Strings{m_bin});
    // The lines fail at different stages: no name at all, no such file, no execute permission, a
    // directory, and a file that passes the look-up but that the system refuses to run.
    const std::string cases[] = {
        "",
        " \t ",
        "nosuchprogram",
        "notexec",
        "adir",
        m_bin + "/adir",
        "garbage arg",
        "Start https://example.org/", // no xdg-open here
    };
    for (const std::string &line : cases) {
        SCOPED_TRACE(line);
        const LaunchResult result = launcher.Launch(line, WindowStyle::NormalFocus);
        EXPECT_FALSE(result.started);
        EXPECT_FALSE(result.error.empty());
    }
    // A failed start must not leave a child behind, not even when the file was found.
    EXPECT_EQ(launcher.unreapedChildren(), 0u);
    const LaunchResult garbage = launcher.Launch("garbage", WindowStyle::NormalFocus);
    EXPECT_TRUE(garbage.error.starts_with("Cannot start")) << garbage.error;
}
