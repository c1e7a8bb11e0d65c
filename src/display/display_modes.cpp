#include "display_modes.h"

#include "form_controls.h"
#include "message_box.h"

#include <optional>
#include <string>

namespace
{

// No display device lists this many modes; the bound only keeps a port that never says "no more
// modes" from running the counting pass forever.
constexpr int32_t MaxModes = 1 << 16;

const char *colourText(int32_t bitsPerPel)
{
    if (bitsPerPel == 4)
        return "16 colors";
    if (bitsPerPel == 8)
        return "256 colors";
    if (bitsPerPel <= 24)
        return "24bit color";
    return "32bit color";
}

std::string describe(const ModeRecord &mode)
{
    std::string text = std::to_string(mode.dmPelsWidth);
    text += " x ";
    text += std::to_string(mode.dmPelsHeight);
    text += ", ";
    text += colourText(mode.dmBitsPerPel);
    if (mode.dmDisplayFrequency <= 1) {
        text += ", (Hardware default)";
    } else {
        text += ", ";
        text += std::to_string(mode.dmDisplayFrequency);
        text += " Hz";
    }
    return text;
}

// The rate as exactly as the device gives it, so that two modes whose descriptions round to the
// same whole hertz can be told apart: "Exact refresh rate: 74.984 Hz".
std::string exactRate(int64_t milliHz)
{
    std::string thousandths = std::to_string(milliHz % 1000);
    thousandths.insert(0, 3 - thousandths.size(), '0');
    return "Exact refresh rate: " + std::to_string(milliHz / 1000) + "." + thousandths + " Hz";
}

} // namespace

DisplayModeCatalogue::DisplayModeCatalogue(DisplayPort &display, MessageBoxPort &messages)
    : m_display(display), m_messages(messages)
{
}

void DisplayModeCatalogue::ListDisplayModes(std::vector<std::string> &descriptions)
{
    // Counting pass: one scratch record, its size set again before each call, its contents
    // thrown away.
    int32_t count = 0;
    ModeRecord scratch;
    while (count < MaxModes) {
        scratch.dmSize = ModeRecordSize;
        if (!m_display.enumerateMode(count, scratch))
            break;
        ++count;
    }

    DisplayModes.assign(static_cast<size_t>(count), ModeRecord{});
    descriptions.assign(static_cast<size_t>(count), std::string());

    // Filling pass: a call that fails leaves its record as it was (zero but for its size) and it
    // is described like any other.
    for (int32_t i = 0; i < count; ++i) {
        ModeRecord &record = DisplayModes[static_cast<size_t>(i)];
        record.dmSize = ModeRecordSize;
        m_display.enumerateMode(i, record);
        descriptions[static_cast<size_t>(i)] = describe(record);
    }
}

int32_t DisplayModeCatalogue::FindCurrentMode()
{
    const CurrentDisplayMode now = m_display.currentMode();
    for (size_t i = 0; i < DisplayModes.size(); ++i) {
        const ModeRecord &r = DisplayModes[i];
        if (r.dmPelsWidth == now.widthPx && r.dmPelsHeight == now.heightPx &&
            r.dmBitsPerPel == now.bitsPerPixel && r.dmDisplayFrequency == now.refreshHz)
            return static_cast<int32_t>(i);
    }
    return -1;
}

bool DisplayModeCatalogue::isModeIndex(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < DisplayModes.size();
}

bool DisplayModeCatalogue::SetDisplayMode(int32_t index)
{
    // -1 (no list selection) or any other stray index names no record: a quiet failure.
    if (!isModeIndex(index))
        return false;
    return m_display.changeMode(DisplayModes[static_cast<size_t>(index)]) ==
           DisplayChangeResult::Successful;
}

void DisplayModeCatalogue::ApplyDisplayMode(int32_t index)
{
    m_messages.MsgBox("Your screen settings will change, please hit escape if your "
                      "system is unable to display the new setting.",
                      MsgBoxStyle::Information);

    // With no record for the mode in force there is no index to go back to, so the revert puts
    // back the configuration as it was just before the switch instead of leaving the screen in
    // the mode the user refused.
    const bool revertToCaptured = !isModeIndex(CurrentModeIndex);
    DisplayConfiguration before;
    if (revertToCaptured && isModeIndex(index))
        before = m_display.captureConfiguration();

    if (!SetDisplayMode(index))
        return;

    if (m_messages.MsgBox("Keep current setting?", MsgBoxStyle::YesNoCancelQuestion) ==
        MsgBoxResult::Yes) {
        CurrentModeIndex = index;
        return;
    }
    if (revertToCaptured)
        m_display.restoreConfiguration(before);
    else
        SetDisplayMode(CurrentModeIndex);
}

void DisplayModeCatalogue::FillModeList(ListControl &list)
{
    list.Clear();
    std::vector<std::string> descriptions;
    ListDisplayModes(descriptions);
    for (size_t i = 0; i < descriptions.size(); ++i) {
        list.AddItem(descriptions[i]);
        const std::optional<int64_t> milliHz = m_display.refreshMilliHz(DisplayModes[i]);
        if (milliHz && *milliHz > 0)
            list.setItemDetail(static_cast<int32_t>(i), exactRate(*milliHz));
    }

    CurrentModeIndex = FindCurrentMode();
    if (CurrentModeIndex == -1)
        m_messages.MsgBox("Error: Could not read current settings!", MsgBoxStyle::Critical);
    else
        list.SetListIndex(CurrentModeIndex);
}

bool DisplayModeCatalogue::AllowsModeChanges()
{
    return m_display.allowsModeChanges();
}

int32_t DisplayModeCatalogue::GetCurrentMode() const
{
    return CurrentModeIndex;
}
