#pragma once

#include "display_port.h"

#include <cstdint>
#include <string>
#include <vector>

class ListControl;
class MessageBoxPort;

// The display part of the program's module of free routines and process-wide state: the
// catalogue of modes of the current display device, the index of the mode held to be in force,
// and switching with keep-or-revert. One instance serves the whole program (app/main.cpp owns
// it); tests make their own.
class DisplayModeCatalogue
{
public:
    DisplayModeCatalogue(DisplayPort &display, MessageBoxPort &messages);

    // Rebuilds DisplayModes from the display and fills `descriptions` with one text per mode.
    void ListDisplayModes(std::vector<std::string> &descriptions);
    // Index of the first record matching the mode in force, or -1.
    int32_t FindCurrentMode();
    // True when the display is now in record `index`; false for any index outside the catalogue.
    bool SetDisplayMode(int32_t index);
    // Warning box, switch, "Keep current setting?", keep on Yes, revert otherwise.
    void ApplyDisplayMode(int32_t index);
    // Fills `list` with the catalogue, enumerated afresh, and selects the mode in force. Where the
    // device gives a mode's exact refresh rate, its item's detail says it.
    void FillModeList(ListControl &list);
    int32_t GetCurrentMode() const;
    // False where the desktop lets no program change the display mode: every switch is refused.
    bool AllowsModeChanges();

    // The catalogue as the last ListDisplayModes left it, and the index of the mode held to be
    // in force (-1: none). Public so that tests can set and reset them.
    std::vector<ModeRecord> DisplayModes;
    int32_t CurrentModeIndex = 0;

private:
    bool isModeIndex(int32_t index) const;

    DisplayPort &m_display;
    MessageBoxPort &m_messages;
};
