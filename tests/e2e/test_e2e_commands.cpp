// The running program driven from outside as a person would: keys and clicks through xdotool,
// the screen size read back with xrandr.
#include "display_driver_xrandr.h"
#include "xdo.h"

#include <filesystem>

namespace
{

using namespace std::chrono_literals;

void Keys(const std::string &window, std::initializer_list<std::string> keys)
{
    std::vector<std::string> argv{"xdotool", "windowfocus", "--sync", window,
                                  "key",     "--delay",     "60"};
    argv.insert(argv.end(), keys);
    ASSERT_EQ(e2e::X(argv).exitCode, 0);
}

void Repeat(const std::string &window, const std::string &key, int times)
{
    for (int i = 0; i < times; ++i)
        Keys(window, {key});
}

// The program's visible windows named "Hostlens" other than the main window: its boxes.
std::vector<std::string> Boxes(const std::string &main)
{
    const proc::Output o = e2e::X({"xdotool", "search", "--onlyvisible", "--name", "^Hostlens$"});
    std::vector<std::string> boxes;
    for (size_t at = 0, nl; (nl = o.out.find('\n', at)) != std::string::npos; at = nl + 1) {
        const std::string id = o.out.substr(at, nl - at);
        if (id != main)
            boxes.push_back(id);
    }
    return boxes;
}

// Waits for a box other than `previous` (the one just answered, which may still be closing).
std::string WaitForBox(const std::string &main, const std::string &previous = {})
{
    std::string found;
    proc::WaitUntil(
        [&] {
            for (const std::string &id : Boxes(main))
                if (id != previous)
                    found = id;
            return !found.empty();
        },
        10s);
    return found;
}

bool WaitForNoBox(const std::string &main)
{
    return proc::WaitUntil([&] { return Boxes(main).empty(); }, 10s);
}

// Answers the warning with OK and returns the question box that follows it.
std::string PassTheWarning(const std::string &main)
{
    const std::string warning = WaitForBox(main);
    EXPECT_FALSE(warning.empty()) << "no warning box";
    if (warning.empty())
        return {};
    Keys(warning, {"Return"});
    const std::string question = WaitForBox(main, warning);
    EXPECT_FALSE(question.empty()) << "no question box";
    return question;
}

std::string Size(const ModeRecord &m)
{
    return std::to_string(m.dmPelsWidth) + "x" + std::to_string(m.dmPelsHeight);
}

class ProgramCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (e2e::Display().empty())
            GTEST_SKIP() << "no test X server (HOSTLENS_TEST_DISPLAY is not set)";
        if (!xtest::CanSwitchModes())
            GTEST_SKIP() << "the test X server is Xvfb, whose one mode cannot be switched";
        m_display = std::make_unique<XrandrDisplayDriver>(e2e::Display());
        m_saved = m_display->captureConfiguration();
        ModeRecord r;
        for (int32_t i = 0; m_display->enumerateMode(i, r); ++i)
            m_modes.push_back(r);
        const CurrentDisplayMode now = m_display->currentMode();
        for (size_t i = 0; i < m_modes.size() && m_start < 0; ++i)
            if (m_modes[i].dmPelsWidth == now.widthPx && m_modes[i].dmPelsHeight == now.heightPx &&
                m_modes[i].dmDisplayFrequency == now.refreshHz &&
                m_modes[i].dmBitsPerPel == now.bitsPerPixel)
                m_start = static_cast<int>(i);
        ASSERT_GE(m_start, 0);
    }

    void TearDown() override
    {
        m_program.reset();
        if (m_display)
            m_display->restoreConfiguration(m_saved);
    }

    // The first mode after `from` in the catalogue with another screen size than `from`'s.
    int NextOtherSize(int from) const
    {
        for (size_t i = static_cast<size_t>(from) + 1; i < m_modes.size(); ++i)
            if (Size(m_modes[i]) != Size(m_modes[static_cast<size_t>(from)]))
                return static_cast<int>(i);
        return -1;
    }

    std::string start(const std::string &log, std::map<std::string, std::string> env = {})
    {
        env["DISPLAY"] = e2e::Display();
        m_program =
            std::make_unique<proc::Background>(std::vector<std::string>{HOSTLENS_PROGRAM}, env,
                                               std::string(HOSTLENS_ARTIFACTS) + "/" + log);
        return e2e::WaitForWindow("Hostlens").value_or("");
    }

    std::unique_ptr<XrandrDisplayDriver> m_display;
    DisplayConfiguration m_saved;
    std::vector<ModeRecord> m_modes;
    int m_start = -1;
    std::unique_ptr<proc::Background> m_program;
};

TEST_F(ProgramCommands, ChangeKeepRefuseAndRestoreSwitchTheRealScreen)
{
    const std::string main = start("commands.log");
    ASSERT_FALSE(main.empty());
    const std::string startSize = e2e::ScreenSize();
    ASSERT_EQ(startSize, Size(m_modes[static_cast<size_t>(m_start)]));

    // Pick another mode in the working list (Tab, Tab: focus on it), then Change.
    const int kept = NextOtherSize(m_start);
    ASSERT_GT(kept, 0) << "the server lists no second screen size";
    Keys(main, {"Tab", "Tab"});
    Repeat(main, "Down", kept - m_start);
    Keys(main, {"shift+Tab", "space"});
    std::string question = PassTheWarning(main);
    ASSERT_FALSE(question.empty());
    EXPECT_EQ(e2e::ScreenSize(), Size(m_modes[static_cast<size_t>(kept)]))
        << "switched while asking";
    Keys(question, {"Return"}); // Enter answers Yes, the default
    ASSERT_TRUE(WaitForNoBox(main));
    EXPECT_EQ(e2e::ScreenSize(), Size(m_modes[static_cast<size_t>(kept)]));

    // Change again, refuse with Escape: the screen comes back to the mode kept.
    const int refused = NextOtherSize(kept);
    ASSERT_GT(refused, 0);
    Keys(main, {"Tab"});
    Repeat(main, "Down", refused - kept);
    Keys(main, {"shift+Tab", "space"});
    question = PassTheWarning(main);
    ASSERT_FALSE(question.empty());
    EXPECT_EQ(e2e::ScreenSize(), Size(m_modes[static_cast<size_t>(refused)]));
    Keys(question, {"Escape"});
    ASSERT_TRUE(WaitForNoBox(main));
    // The switch back runs once the box has gone.
    EXPECT_TRUE(proc::WaitUntil(
        [&] { return e2e::ScreenSize() == Size(m_modes[static_cast<size_t>(kept)]); }, 10s))
        << e2e::ScreenSize();

    // Restore to start (two tabs on from Change), keep it.
    Keys(main, {"Tab", "Tab", "space"});
    question = PassTheWarning(main);
    ASSERT_FALSE(question.empty());
    Keys(question, {"Return"});
    ASSERT_TRUE(WaitForNoBox(main));
    EXPECT_TRUE(proc::WaitUntil([&] { return e2e::ScreenSize() == startSize; }, 10s))
        << e2e::ScreenSize();
    EXPECT_TRUE(m_program->running());
}

TEST_F(ProgramCommands, AboutTwiceIsOneDialogThatKeepsTheProgramRunningAfterTheMainWindowCloses)
{
    // An empty search path: no System Information tool, so More System Info... answers with a
    // box, which shows the program still at work after its main window has gone.
    const std::string emptyDir = std::string(HOSTLENS_ARTIFACTS) + "/empty-path";
    std::filesystem::create_directories(emptyDir);
    const std::string main = start("about.log", {{"PATH", emptyDir}});
    ASSERT_FALSE(main.empty());

    // "About" is the second item on the menu bar, as the window draws it.
    std::vector<e2e::Spot> items;
    ASSERT_TRUE(proc::WaitUntil(
        [&] { return (items = e2e::MenuBarItems(main, e2e::ClientHeight)).size() == 2; }, 10s))
        << "menu bar items found: " << items.size();
    auto clickAbout = [&] {
        return e2e::X({"xdotool", "mousemove", "--window", main, std::to_string(items[1].x),
                       std::to_string(items[1].y), "click", "1"})
            .exitCode;
    };
    ASSERT_EQ(clickAbout(), 0);
    const auto about = e2e::WaitForWindow("About Hostlens");
    ASSERT_TRUE(about);
    ASSERT_EQ(clickAbout(), 0);
    e2e::Screenshot(*about, HOSTLENS_ARTIFACTS "/about.png");
    e2e::Screenshot(main, HOSTLENS_ARTIFACTS "/main-window-with-about.png");

    // The program takes the second click before the Ctrl+Q that follows it.
    Keys(main, {"ctrl+q"});
    EXPECT_TRUE(proc::WaitUntil([] { return !e2e::FindWindow("Hostlens"); }, 10s))
        << "the main window is gone";
    const proc::Output all =
        e2e::X({"xdotool", "search", "--onlyvisible", "--name", "^About Hostlens$"});
    EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 1) << "one About dialog";

    Keys(*about, {"alt+m"});
    const auto box = e2e::WaitForWindow("Hostlens");
    EXPECT_TRUE(box) << "the program no longer answers with the About dialog open";
    EXPECT_TRUE(m_program->running()) << "the About dialog keeps the program running";
    if (box) {
        Keys(*box, {"Return"});
        EXPECT_TRUE(proc::WaitUntil([] { return !e2e::FindWindow("Hostlens"); }, 10s));
    }

    Keys(*about, {"Escape"});
    EXPECT_EQ(m_program->waitFor(10s), 0) << "closing the last window ends the program";
}

} // namespace
