// Mode catalogue and switching, against a scripted display, list and message boxes.
#include "display_modes.h"
#include "fake_display.h"
#include "fake_list_control.h"
#include "fake_message_box.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{

const std::string WarnText = std::string("Your screen settings will change, please hit escape if "
                                         "your system is unable to display the new setting.");
const std::string KeepText = std::string("Keep current setting?");
const std::string ErrorText = std::string("Error: Could not read current settings!");

// Two records made with different ids stay unequal even if their four visible values agree, so
// tests can tell which of two lookalikes reached the display.
ModeRecord mode(int32_t w, int32_t h, int32_t bpp, int32_t hz, uint64_t id = 0)
{
    ModeRecord r;
    r.dmPelsWidth = w;
    r.dmPelsHeight = h;
    r.dmBitsPerPel = bpp;
    r.dmDisplayFrequency = hz;
    // What the adapter keeps of the mode, which must reach a switch intact.
    r.driver = DriverToken::of(FakeModeToken{id, std::nullopt});
    return r;
}

// Leaves out the driver token: the mode in force is known by these four values alone, and the
// catalogue has to find its record from them.
CurrentDisplayMode valuesOf(const ModeRecord &r)
{
    return {r.dmPelsWidth, r.dmPelsHeight, r.dmBitsPerPel, r.dmDisplayFrequency};
}

// Starts from four modes with the second in force. The expected index is therefore 1, which a
// value left at 0 or at -1 cannot match by accident.
class ModesTest : public ::testing::Test
{
protected:
    ModesTest()
    {
        display.modes = {mode(640, 480, 32, 60, 1), mode(800, 600, 32, 60, 2),
                         mode(1024, 768, 32, 75, 3), mode(1280, 1024, 32, 85, 4)};
        display.current = valuesOf(display.modes[1]);
    }

    // The load sequence: fill the list, which sets CurrentModeIndex.
    void fill()
    {
        // Goes through FillModeList because switching back relies on the index it sets. Any error
        // box it showed is dropped, so the tests count just the boxes of what follows.
        module.FillModeList(list);
        messages.shown.clear();
    }

    // module is built from display and messages, so it must stay declared after them.
    FakeDisplay display;
    FakeMessageBox messages;
    FakeListControl list;
    DisplayModeCatalogue module{display, messages};
};

TEST_F(ModesTest, DescribesEveryModeByTheColourAndRefreshRules)
{
    struct Case {
        ModeRecord record;
        const char *text;
    };
    // Depths 4 and 8 have names of their own and depths above 24 read as 32bit; all the rest, even
    // 0, 1 and 15, read as 24bit. The edges are covered on both sides: 24 against 25 bits, and 1
    // Hz, which is still the hardware default, against 2 Hz.
    const Case cases[] = {
        {mode(1024, 768, 32, 75), "1024 x 768, 32bit color, 75 Hz"},
        {mode(800, 600, 16, 60), "800 x 600, 24bit color, 60 Hz"},
        {mode(640, 480, 4, 0), "640 x 480, 16 colors, (Hardware default)"},
        {mode(640, 480, 8, 1), "640 x 480, 256 colors, (Hardware default)"},
        {mode(640, 480, 15, 2), "640 x 480, 24bit color, 2 Hz"},
        {mode(640, 480, 24, 60), "640 x 480, 24bit color, 60 Hz"},
        {mode(640, 480, 25, 60), "640 x 480, 32bit color, 60 Hz"},
        {mode(640, 480, 1, 60), "640 x 480, 24bit color, 60 Hz"},
        {mode(1920, 1200, 32, 144), "1920 x 1200, 32bit color, 144 Hz"},
        {mode(12000, 100000, 32, 1000), "12000 x 100000, 32bit color, 1000 Hz"},
        {mode(-1, 0, 0, -5), "-1 x 0, 24bit color, (Hardware default)"},
    };
    display.modes.clear();
    for (const Case &c : cases)
        display.modes.push_back(c.record);

    // The old entry must vanish: a listing replaces the texts and does not append to them.
    std::vector<std::string> texts{"left over"};
    module.ListDisplayModes(texts);

    ASSERT_EQ(texts.size(), std::size(cases));
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], cases[i].text) << "case " << i;
    EXPECT_EQ(module.DisplayModes, display.modes);
}

TEST_F(ModesTest, EveryListingCountsThenFillsAndReplacesEveryRecord)
{
    std::vector<std::string> texts;
    module.ListDisplayModes(texts);
    // Four modes take nine calls. The counting pass asks for 0 to 4 and stops when 4 is refused;
    // the filling pass then asks for 0 to 3.
    EXPECT_EQ(display.enumerated, (std::vector<int32_t>{0, 1, 2, 3, 4, 0, 1, 2, 3}));
    // Each call gets a record that says 124 bytes, the scratch record too after the display has
    // written its own size into it.
    EXPECT_EQ(display.sizesGiven, std::vector<uint16_t>(9, ModeRecordSize));

    // Same number of modes, all different: nothing of the first listing survives.
    const std::vector<ModeRecord> second = {mode(320, 200, 8, 70, 11), mode(320, 240, 8, 60, 12),
                                            mode(400, 300, 8, 60, 13), mode(512, 384, 8, 60, 14)};
    // With the count unchanged at four, a catalogue that kept its records whenever the number of
    // modes stayed the same would fail here.
    display.modes = second;
    display.enumerated.clear();
    module.ListDisplayModes(texts);
    EXPECT_EQ(display.enumerated.size(), 9u); // asked again, not cached
    EXPECT_EQ(module.DisplayModes, second);
    EXPECT_EQ(texts.front(), "320 x 200, 256 colors, 70 Hz");

    // Going from four modes to one shows that records and texts shrink too, with no old entries
    // behind the new one.
    display.modes.resize(1);
    module.ListDisplayModes(texts);
    EXPECT_EQ(module.DisplayModes.size(), 1u);
    EXPECT_EQ(texts.size(), 1u);
}

TEST_F(ModesTest, AModeGoneBeforeTheFillingPassLeavesAZeroRecord)
{
    // Counted, then gone when the filling pass asks for it.
    display.onEnumerate = [this](int32_t n) {
        // The counting pass makes five calls, so the sixth, for mode 0, is the first of the
        // filling pass. Dropping the last mode at that moment makes index 3 fail although it was
        // counted.
        if (display.enumerated.size() == 6 && n == 0)
            display.modes.resize(3);
    };
    std::vector<std::string> texts;
    module.ListDisplayModes(texts);
    ASSERT_EQ(module.DisplayModes.size(), 4u);
    // The catalogue keeps its counted length of four. The slot that could not be filled holds
    // zeros apart from the size set before the call, and so its text shows a depth and a rate of
    // zero.
    ModeRecord untouched;
    untouched.dmSize = ModeRecordSize;
    EXPECT_EQ(module.DisplayModes[3], untouched);
    EXPECT_EQ(texts[3], "0 x 0, 24bit color, (Hardware default)");
}

TEST_F(ModesTest, NoModesGivesAnEmptyCatalogueAndNoCurrentMode)
{
    display.modes.clear();
    std::vector<std::string> texts{"x", "y"};
    // A record planted from before, to show that an empty listing also clears the catalogue itself
    // and not just the texts.
    module.DisplayModes = {mode(1, 1, 1, 1)};
    module.ListDisplayModes(texts);
    EXPECT_TRUE(texts.empty());
    EXPECT_TRUE(module.DisplayModes.empty());
    EXPECT_EQ(module.FindCurrentMode(), -1);
}

TEST_F(ModesTest, FindsTheModeInForceOnAllFourValuesLowestIndexFirst)
{
    // Records 1 and 2 agree in all four values and differ in their ids alone, so the lower index
    // has to win. Record 3 differs from them in depth, which must be enough to tell it apart.
    display.modes = {mode(800, 600, 32, 60, 1), mode(1024, 768, 32, 60, 2),
                     mode(1024, 768, 32, 60, 3), mode(1024, 768, 16, 60, 4)};
    std::vector<std::string> texts;
    module.ListDisplayModes(texts);

    display.current = {1024, 768, 32, 60};
    EXPECT_EQ(module.FindCurrentMode(), 1);
    display.current = {1024, 768, 16, 60};
    EXPECT_EQ(module.FindCurrentMode(), 3);

    // One value off, each in turn: no match, also for a rate no record lists.
    const CurrentDisplayMode misses[] = {
        {1023, 768, 32, 60}, {1024, 767, 32, 60}, {1024, 768, 24, 60}, {1024, 768, 32, 59}};
    for (const CurrentDisplayMode &m : misses) {
        display.current = m;
        EXPECT_EQ(module.FindCurrentMode(), -1) << m.widthPx << "x" << m.heightPx;
    }
}

TEST_F(ModesTest, FillModeListHoldsExactlyTheCatalogueAndSelectsTheModeInForce)
{
    list.AddItem("stale");
    list.SetListIndex(0);
    // The set-up calls are wiped from the log but the stale item stays in the list, so the Clear
    // expected first has real work to do.
    list.calls.clear();

    module.FillModeList(list);

    using C = FakeListControl::Call;
    // The order counts as well: the selection is set once, after all items are in, because index 1
    // means nothing in a list that is still empty. The last number is an index for SetListIndex
    // and stays 0 for Clear and AddItem.
    const std::vector<C> expected = {
        {C::Clear, {}, 0},
        {C::AddItem, "640 x 480, 32bit color, 60 Hz", 0},
        {C::AddItem, "800 x 600, 32bit color, 60 Hz", 0},
        {C::AddItem, "1024 x 768, 32bit color, 75 Hz", 0},
        {C::AddItem, "1280 x 1024, 32bit color, 85 Hz", 0},
        {C::SetListIndex, {}, 1},
    };
    EXPECT_EQ(list.calls, expected);
    EXPECT_EQ(list.items.size(), 4u);
    EXPECT_EQ(module.CurrentModeIndex, 1);
    EXPECT_EQ(module.GetCurrentMode(), 1);
    EXPECT_TRUE(messages.shown.empty());
}

// Two modes that read alike are told apart by the exact rate in their items' details, where the
// device gives one; a mode without one gets no detail.
TEST_F(ModesTest, EachItemsDetailIsItsExactRateWhereTheDeviceGivesOne)
{
    // The rate is given in thousandths of a hertz, and nullopt stands for a device that gives
    // none. The rounded rate is passed separately, as the catalogue reads the two from different
    // places.
    auto exact = [](int32_t w, int32_t h, int32_t hz, std::optional<int64_t> milliHz) {
        ModeRecord r = mode(w, h, 32, hz);
        r.driver = DriverToken::of(FakeModeToken{static_cast<uint64_t>(w), milliHz});
        return r;
    };
    display.modes = {exact(1024, 768, 75, 75029), exact(1024, 768, 75, 74889),
                     exact(800, 600, 60, 60000),  exact(640, 480, 60, std::nullopt),
                     exact(640, 360, 60, 59940),  exact(320, 200, 0, 1)};
    display.current = valuesOf(display.modes[2]);
    module.FillModeList(list);

    using C = FakeListControl::Call;
    // A detail follows its own item and names that item's index. The mode at index 3 has no exact
    // rate and is skipped, yet the next detail still says 4. The fraction always has three digits:
    // 60000 becomes 60.000 and 1 becomes 0.001.
    const std::vector<C> expected = {
        {C::Clear, {}, 0},
        {C::AddItem, "1024 x 768, 32bit color, 75 Hz", 0},
        {C::SetItemDetail, "Exact refresh rate: 75.029 Hz", 0},
        {C::AddItem, "1024 x 768, 32bit color, 75 Hz", 0},
        {C::SetItemDetail, "Exact refresh rate: 74.889 Hz", 1},
        {C::AddItem, "800 x 600, 32bit color, 60 Hz", 0},
        {C::SetItemDetail, "Exact refresh rate: 60.000 Hz", 2},
        {C::AddItem, "640 x 480, 32bit color, 60 Hz", 0},
        {C::AddItem, "640 x 360, 32bit color, 60 Hz", 0},
        {C::SetItemDetail, "Exact refresh rate: 59.940 Hz", 4},
        {C::AddItem, "320 x 200, 32bit color, (Hardware default)", 0},
        {C::SetItemDetail, "Exact refresh rate: 0.001 Hz", 5},
        {C::SetListIndex, {}, 2},
    };
    EXPECT_EQ(list.calls, expected);
}

TEST_F(ModesTest, ModeInForceMissingShowsTheErrorOncePerListAndSelectsNothing)
{
    display.current = {1366, 768, 32, 60};
    FakeListControl startList;
    module.FillModeList(startList);
    module.FillModeList(list);

    const std::vector<FakeMessageBox::Shown> expected = {{ErrorText, MsgBoxStyle::Critical},
                                                         {ErrorText, MsgBoxStyle::Critical}};
    EXPECT_EQ(messages.shown, expected);
    // AddItem as the last call shows that no selection was attempted, not even one of -1.
    for (const FakeListControl *l : {&startList, &list}) {
        EXPECT_EQ(l->items.size(), 4u);
        EXPECT_EQ(l->listIndex, -1);
        EXPECT_EQ(l->calls.back().kind, FakeListControl::Call::AddItem);
    }
    EXPECT_EQ(module.GetCurrentMode(), -1);
}

TEST_F(ModesTest, KeepingTheNewModeMakesItTheModeInForce)
{
    fill();
    std::vector<size_t> changesAtBox;
    // Counts the switches made by the time each box appears: 0 at the warning and 1 at the
    // question.
    messages.onShow = [&](const std::string &, MsgBoxStyle) {
        changesAtBox.push_back(display.changes.size());
    };
    messages.answers = {MsgBoxResult::Ok, MsgBoxResult::Yes};

    module.ApplyDisplayMode(2);

    const std::vector<FakeMessageBox::Shown> expected = {
        {WarnText, MsgBoxStyle::Information}, {KeepText, MsgBoxStyle::YesNoCancelQuestion}};
    EXPECT_EQ(messages.shown, expected);
    EXPECT_EQ(changesAtBox, (std::vector<size_t>{0, 1})); // warned, then switched, then asked
    EXPECT_EQ(display.changes, (std::vector<ModeRecord>{display.modes[2]}));
    EXPECT_EQ(module.GetCurrentMode(), 2);
    EXPECT_EQ(display.current, valuesOf(display.modes[2]));
    // The mode to go back to has an index in the catalogue, so no configuration needs to be
    // captured.
    EXPECT_EQ(display.captures, 0);
}

TEST_F(ModesTest, AnyAnswerButYesSwitchesBackToTheModeHeldInForce)
{
    // Escape and the close box answer Cancel; OK stands for anything unexpected.
    for (MsgBoxResult answer :
         {MsgBoxResult::No, MsgBoxResult::Cancel, MsgBoxResult::Ok, MsgBoxResult{0}}) {
        SCOPED_TRACE(static_cast<int>(answer));
        // Each answer gets its own display, boxes and catalogue, so a mode left behind by one
        // answer cannot affect the next.
        FakeDisplay d;
        d.modes = display.modes;
        d.current = display.current;
        FakeMessageBox m;
        DisplayModeCatalogue mod(d, m);
        FakeListControl l;
        mod.FillModeList(l);
        m.answers = {MsgBoxResult::Ok, answer};

        mod.ApplyDisplayMode(3);

        EXPECT_EQ(m.shown.size(), 2u);
        // The way back is an ordinary switch to the record held in force, here index 1, and not a
        // restore of a captured configuration.
        EXPECT_EQ(d.changes, (std::vector<ModeRecord>{d.modes[3], d.modes[1]}));
        EXPECT_EQ(mod.GetCurrentMode(), 1);
        EXPECT_EQ(d.current, valuesOf(d.modes[1]));
        EXPECT_TRUE(d.restores.empty());
    }
}

TEST_F(ModesTest, AFailedRevertShowsNothingAndKeepsTheIndex)
{
    fill();
    // One result is used for each switch in turn: the switch to mode 0 works and the way back
    // fails. The index moves on Yes alone, so it stays at 1 after the No.
    display.changeResults = {DisplayChangeResult::Successful, DisplayChangeResult::Failed};
    messages.answers = {MsgBoxResult::Ok, MsgBoxResult::No};
    module.ApplyDisplayMode(0);
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(display.changes.size(), 2u);
    EXPECT_EQ(module.GetCurrentMode(), 1);
}

TEST_F(ModesTest, TheModeAlreadyInForceStillWarnsSwitchesAndAsks)
{
    fill();
    messages.answers = {MsgBoxResult::Ok, MsgBoxResult::No};
    module.ApplyDisplayMode(1);
    EXPECT_EQ(messages.shown.size(), 2u);
    // There is no shortcut for a mode already in force: it is set once after the warning and once
    // more on the way back.
    EXPECT_EQ(display.changes, (std::vector<ModeRecord>{display.modes[1], display.modes[1]}));
    EXPECT_EQ(module.GetCurrentMode(), 1);
}

TEST_F(ModesTest, ASwitchTheDisplayRefusesShowsOnlyTheWarningAndChangesNothing)
{
    for (DisplayChangeResult code :
         {DisplayChangeResult::Refused, DisplayChangeResult::Failed, DisplayChangeResult::BadMode,
          DisplayChangeResult::RestartNeeded}) {
        SCOPED_TRACE(static_cast<int32_t>(code));
        // Filling again starts each round with index 1 and no boxes. That works because a refused
        // switch leaves display.current as it was.
        fill();
        display.changes.clear();
        display.changeResult = code;
        module.ApplyDisplayMode(3);
        EXPECT_EQ(messages.shown,
                  (std::vector<FakeMessageBox::Shown>{{WarnText, MsgBoxStyle::Information}}));
        EXPECT_EQ(display.changes.size(), 1u);
        EXPECT_EQ(module.GetCurrentMode(), 1);
        EXPECT_EQ(display.current, valuesOf(display.modes[1]));
    }
}

TEST_F(ModesTest, AnIndexOutsideTheCatalogueIsNeverUsed)
{
    fill();
    // The catalogue holds 0 to 3, so -1 and 4 are the nearest values outside; the two extremes
    // would show up arithmetic on the index before it is checked.
    for (int32_t index : {-1, 4, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(module.SetDisplayMode(index));
        messages.shown.clear();
        module.ApplyDisplayMode(index);
        EXPECT_EQ(messages.shown.size(), 1u); // the warning only
    }
    EXPECT_TRUE(display.changes.empty());
    EXPECT_EQ(display.captures, 0);
    EXPECT_EQ(module.GetCurrentMode(), 1);

    // An empty catalogue has no index at all.
    display.modes.clear();
    // With no modes there is no mode in force either; fill drops the error box this causes.
    fill();
    EXPECT_FALSE(module.SetDisplayMode(0));
    EXPECT_TRUE(display.changes.empty());
}

TEST_F(ModesTest, WithNoModeInForceARefusalRestoresTheConfigurationFromBeforeTheSwitch)
{
    display.current = {1366, 768, 32, 60}; // not in the catalogue
    const CurrentDisplayMode before = display.current;
    fill();
    ASSERT_EQ(module.GetCurrentMode(), -1);
    messages.answers = {MsgBoxResult::Ok, MsgBoxResult::Cancel};

    module.ApplyDisplayMode(2);

    // The way back must not go through the index, which is -1 here, so the display sees one switch
    // and then a restore.
    EXPECT_EQ(display.changes, (std::vector<ModeRecord>{display.modes[2]})); // never record -1
    EXPECT_EQ(display.captures, 1);
    EXPECT_EQ(display.restores, (std::vector<DisplayConfiguration>{display.configuration}));
    EXPECT_EQ(display.current, before); // captured before the switch, not after it
    EXPECT_EQ(module.GetCurrentMode(), -1);

    // Keeping it instead makes the applied mode the one in force; nothing is restored.
    display.restores.clear();
    messages.answers = {MsgBoxResult::Ok, MsgBoxResult::Yes};
    module.ApplyDisplayMode(2);
    EXPECT_TRUE(display.restores.empty());
    EXPECT_EQ(module.GetCurrentMode(), 2);
}

} // namespace
