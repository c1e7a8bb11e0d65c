// The display port's contract on the scripted display that the other tests use, so that what
// they rely on of it is what every real driver does.
#include "display_port_contract.h"
#include "fake_display.h"

namespace
{

using namespace contract;

ModeRecord Mode(int32_t w, int32_t h, int32_t hz, uint64_t id)
{
    ModeRecord r;
    r.dmSize = ModeRecordSize;
    r.dmPelsWidth = w;
    r.dmPelsHeight = h;
    r.dmBitsPerPel = 32;
    r.dmDisplayFrequency = hz;
    // The token carries the id and a finer rate than the record's whole hertz: 60 Hz gives 60004.
    r.driver = DriverToken::of(FakeModeToken{id, hz * 1000 + 4});
    return r;
}

class FakeRig : public Rig
{
public:
    // Absent makes changes and restores fail and returns before any mode is filled in. Refusing
    // keeps the full mode list but turns changes down, so the contract can tell the two apart.
    explicit FakeRig(Variant variant)
    {
        if (variant == Variant::Absent) {
            display.changeResult = DisplayChangeResult::Failed;
            display.configuration = {};
            display.restoreResult = DisplayChangeResult::Failed;
            return;
        }
        display.modes = {Mode(1280, 1024, 85, 1), Mode(1024, 768, 60, 2), Mode(800, 600, 75, 3)};
        // Needs the list above to be filled first: the display starts in its second mode, 1024x768
        // at 60 Hz.
        display.current = ValuesOf(display.modes[1]);
        display.checkTokens = true;
        if (variant == Variant::Refusing) {
            display.allowsChanges = false;
            display.changeResult = DisplayChangeResult::Refused;
            display.restoreResult = DisplayChangeResult::Refused;
        }
    }
    DisplayPort &port() override { return display; }
    // Read straight from the fake's state, not through the port, so a change the port reports can
    // be checked against what really happened.
    std::optional<Seen> seen() override
    {
        return Seen{display.current.widthPx, display.current.heightPx, display.current.refreshHz};
    }

    FakeDisplay display;
};

INSTANTIATE_TEST_SUITE_P(Fake, DisplayPortContract,
                         ::testing::Values(Factory{"Fake",
                                                   [](Variant v, std::string &) {
                                                       // Each call builds a new rig, so modes changed by
                                                       // one test do not carry over to the next. The string
                                                       // argument is left unused.
                                                       return std::make_unique<FakeRig>(v);
                                                   }}),
                         NameOf);

} // namespace
