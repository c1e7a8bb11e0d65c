#include "display_modes.h"

#include "list_control.h"
#include "message_box.h"

namespace
{

// No display device lists this many modes; the bound only keeps a port that never says "no more
// modes" from running the counting pass forever.
constexpr int32_t MaxModes = 1 << 16;

QString colourText(int32_t bitsPerPel)
{
    if (bitsPerPel == 4)
        return QStringLiteral("16 colors");
    if (bitsPerPel == 8)
        return QStringLiteral("256 colors");
    if (bitsPerPel <= 24)
        return QStringLiteral("24bit color");
    return QStringLiteral("32bit color");
}

QString refreshText(int32_t frequency)
{
    if (frequency <= 1)
        return QStringLiteral(", (Hardware default)");
    return QStringLiteral(", ") + QString::number(frequency) + QStringLiteral(" Hz");
}

QString describe(const ModeRecord &mode)
{
    return QString::number(mode.dmPelsWidth) + QStringLiteral(" x ") +
           QString::number(mode.dmPelsHeight) + QStringLiteral(", ") +
           colourText(mode.dmBitsPerPel) + refreshText(mode.dmDisplayFrequency);
}

} // namespace

Module1::Module1(DisplayPort &display, MessageBoxPort &messages)
    : m_display(display), m_messages(messages)
{
}

void Module1::ListDisplayModes(std::vector<QString> &descriptions)
{
    // Counting pass: the scratch record's contents are thrown away.
    int32_t count = 0;
    ModeRecord scratch;
    while (count < MaxModes && m_display.enumerateMode(count, scratch))
        ++count;

    DisplayModes.assign(static_cast<size_t>(count), ModeRecord{});
    descriptions.assign(static_cast<size_t>(count), QString());

    // Filling pass: a call that fails leaves its record as it was (all zero) and it is described
    // like any other.
    for (int32_t i = 0; i < count; ++i) {
        ModeRecord &record = DisplayModes[static_cast<size_t>(i)];
        m_display.enumerateMode(i, record);
        descriptions[static_cast<size_t>(i)] = describe(record);
    }
}

int32_t Module1::FindCurrentMode()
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

bool Module1::isModeIndex(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < DisplayModes.size();
}

bool Module1::SetDisplayMode(int32_t index)
{
    // -1 (no list selection) or any other stray index names no record: a quiet failure.
    if (!isModeIndex(index))
        return false;
    return m_display.changeMode(DisplayModes[static_cast<size_t>(index)]) ==
           DisplayChangeResult::Successful;
}

void Module1::ApplyDisplayMode(int32_t index)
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

    if (m_messages.MsgBox("Keep current setting?",
                          MsgBoxStyle::YesNoCancelQuestion) == MsgBoxResult::Yes) {
        CurrentModeIndex = index;
        return;
    }
    if (revertToCaptured)
        m_display.restoreConfiguration(before);
    else
        SetDisplayMode(CurrentModeIndex);
}

void Module1::FillModeList(ListControl &list)
{
    list.Clear();
    std::vector<QString> descriptions;
    ListDisplayModes(descriptions);
    for (const QString &text : descriptions)
        list.AddItem(text);

    CurrentModeIndex = FindCurrentMode();
    if (CurrentModeIndex == -1)
        m_messages.MsgBox("Error: Could not read current settings!",
                          MsgBoxStyle::Critical);
    else
        list.SetListIndex(CurrentModeIndex);
}

int32_t Module1::GetCurrentMode() const
{
    return CurrentModeIndex;
}
