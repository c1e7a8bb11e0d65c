// The Win32 launcher under Wine: a probe program started with its arguments and window state, by
// a quoted path, an unquoted path with blanks and a bare name on the search path; launches that
// cannot start; and links handed to the link opener, which the harness replaces with a stand-in
// that writes down what it was asked to open.
#include "command_launch_win32.h"

#include "wine_host.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{

std::string probePath()
{
    return winehost::programDirectory() + "\\hostlens_launch_probe.exe";
}

// The text in double quotes. (Built by appending: GCC 12 warns falsely on "\"" + text.)
std::string quoted(const std::string &text)
{
    std::string q(1, '"');
    q.append(text).push_back('"');
    return q;
}

// Whether a file comes to hold a text.
bool waitFor(const std::string &path, const std::string &wanted)
{
    return winehost::waitForFile(path, wanted).has_value();
}

// A scratch folder of its own per test, with a blank in its name, removed afterwards.
class LaunchTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_scratch.made()); }
    std::string file(const std::string &name) const { return m_scratch.path(name); }
    // The probe's report: its window state, then one argument per line. The probe writes it
    // whole, so once it is there it is complete.
    static std::optional<std::string> report(const std::string &path)
    {
        return winehost::waitForFile(path, "show ");
    }
    const std::string &dir() const { return m_scratch.dir(); }

private:
    winehost::ScratchFolder m_scratch{"hostlens launch"};
};

TEST_F(LaunchTest, StartsTheProgramWithItsArgumentsAndWindowState)
{
    Win32CommandLauncher launcher;
    struct {
        WindowStyle style;
        const char *shown; // STARTF_USESHOWWINDOW set, and the show command
    } const cases[] = {{WindowStyle::NormalFocus, "show 1 1\n"},
                       {WindowStyle::MinimizedFocus, "show 1 2\n"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        const std::string out = file("style" + std::to_string(static_cast<int>(c.style)) + ".txt");
        const LaunchResult result = launcher.Launch(
            quoted(probePath()) + " " + quoted(out) + " plain \"two words\" a\\\"b", c.style);
        ASSERT_TRUE(result.started) << result.error;
        EXPECT_EQ(report(out), std::string(c.shown) + "plain\ntwo words\na\"b\n");
    }
}

TEST_F(LaunchTest, FindsAnUnquotedPathWithBlanksAndABareNameOnTheSearchPath)
{
    // The System Information tool's path comes unquoted, blanks and all.
    const std::string spaced = file("launch probe.exe");
    ASSERT_TRUE(CopyFileA(probePath().c_str(), spaced.c_str(), FALSE));
    const std::string bare = file("hostlens_path_probe.exe");
    ASSERT_TRUE(CopyFileA(probePath().c_str(), bare.c_str(), FALSE));
    Win32CommandLauncher launcher;

    const std::string out1 = file("spaced.txt");
    LaunchResult result =
        launcher.Launch(spaced + " " + quoted(out1) + " one", WindowStyle::NormalFocus);
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(report(out1), "show 1 1\none\n");

    char oldPath[32767];
    const DWORD had = GetEnvironmentVariableA("PATH", oldPath, sizeof oldPath);
    SetEnvironmentVariableA("PATH", (dir() + ";" + std::string(oldPath, had)).c_str());
    const std::string out2 = file("bare.txt");
    result = launcher.Launch("hostlens_path_probe " + quoted(out2) + " two",
                             WindowStyle::MinimizedFocus);
    SetEnvironmentVariableA("PATH", had ? oldPath : nullptr);
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(report(out2), "show 1 2\ntwo\n");
}

TEST(Win32CommandLauncher, ALineThatCannotStartSaysWhyAndStartsNothing)
{
    Win32CommandLauncher launcher;
    for (const std::string &line :
         {std::string("C:\\no such folder\\no such program.exe /x"), std::string("hostlens-none"),
          std::string(""), std::string(" \t "), std::string("cmd\0 /c exit", 12)}) {
        SCOPED_TRACE(line);
        const LaunchResult result = launcher.Launch(line, WindowStyle::NormalFocus);
        EXPECT_FALSE(result.started);
        EXPECT_FALSE(result.error.empty());
    }
    EXPECT_EQ(launcher.Launch("", WindowStyle::NormalFocus).error, "The command line is empty.");
    const LaunchResult missing = launcher.Launch("hostlens-none", WindowStyle::NormalFocus);
    EXPECT_NE(missing.error.find("hostlens-none"), std::string::npos) << missing.error;
}

TEST(Win32CommandLauncher, TheAddressOfAStartLine)
{
    struct {
        const char *line;
        std::optional<std::string> address;
    } const cases[] = {
        {"Start http://windowsupdate.microsoft.com/?IE", "http://windowsupdate.microsoft.com/?IE"},
        {"start mailto:someone@example.org?subject=Hostlens",
         "mailto:someone@example.org?subject=Hostlens"},
        {"  START \t http://a/b c  ", "http://a/b c"},
        {"\"Start\" http://a", "http://a"},
        {"Start", ""},
        {"Starter http://a", std::nullopt},
        {"Star http://a", std::nullopt},
        {"C:\\Start http://a", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(startLineAddress(c.line), c.address) << c.line;
}

// The stand-in link opener's record, as this program's path.
std::string linkLog()
{
    const char *unixPath = std::getenv("HOSTLENS_WINE_LINK_LOG");
    if (!unixPath)
        return {};
    return winehost::windowsPath(unixPath);
}

TEST(Win32CommandLauncher, LinksReachTheLinkOpener)
{
    const std::string log = linkLog();
    ASSERT_FALSE(log.empty())
        << "HOSTLENS_WINE_LINK_LOG is not set (run under scripts/wine-env.sh)";
    const std::string tag = std::to_string(GetCurrentProcessId());
    Win32CommandLauncher launcher;
    // On Windows no program is named Start, so these lines go to ShellExecuteA; Wine has a
    // start.exe that does the same, so under Wine they reach the opener through it.
    const std::string web = "http://hostlens.test/?IE&run=" + tag;
    LaunchResult result = launcher.Launch("Start " + web, WindowStyle::MinimizedFocus);
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_TRUE(waitFor(log, web)) << "the opener was not asked for " << web;
    const std::string mail = "mailto:someone@example.org?subject=Hostlens%20" + tag;
    result = launcher.Launch("Start " + mail, WindowStyle::MinimizedFocus);
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_TRUE(waitFor(log, mail)) << "the opener was not asked for " << mail;
    // The way Windows takes, straight to ShellExecuteA.
    const std::string direct = "http://hostlens.test/direct?run=" + tag;
    result = openLink(direct, WindowStyle::NormalFocus);
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_TRUE(waitFor(log, direct)) << "the opener was not asked for " << direct;
    EXPECT_FALSE(openLink("", WindowStyle::NormalFocus).started);
}

} // namespace
