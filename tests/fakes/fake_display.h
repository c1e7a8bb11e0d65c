#pragma once

#include "display_port.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

// What the fake's records and configurations carry as their driver token.
struct FakeModeToken {
    uint64_t id = 0;
    std::optional<int64_t> milliHz; // the exact rate it reports for the mode, if any

    bool operator==(const FakeModeToken &) const = default;
};
struct FakeArrangement {
    uint64_t id = 0;

    bool operator==(const FakeArrangement &) const = default;
};

// A scripted display: lists `modes`, reports `current`, answers changes from `changeResults`
// (then `changeResult`), and records every change, capture and restore.
class FakeDisplay : public DisplayPort
{
public:
    bool enumerateMode(int32_t modeNumber, ModeRecord &record) override
    {
        enumerated.push_back(modeNumber);
        sizesGiven.push_back(record.dmSize);
        if (onEnumerate)
            onEnumerate(modeNumber);
        if (modeNumber < 0 || static_cast<size_t>(modeNumber) >= modes.size())
            return false;
        record = modes[static_cast<size_t>(modeNumber)];
        return true;
    }

    CurrentDisplayMode currentMode() override { return current; }

    DisplayChangeResult changeMode(const ModeRecord &record) override
    {
        changes.push_back(record);
        if (checkTokens && !record.driver.as<FakeModeToken>())
            return DisplayChangeResult::BadMode;
        DisplayChangeResult result = changeResult;
        if (!changeResults.empty()) {
            result = changeResults.front();
            changeResults.pop_front();
        }
        // Like a real display, a change that took makes that mode the one in force.
        if (result == DisplayChangeResult::Successful && followChanges)
            current = {record.dmPelsWidth, record.dmPelsHeight, record.dmBitsPerPel,
                       record.dmDisplayFrequency};
        return result;
    }

    DisplayConfiguration captureConfiguration() override
    {
        ++captures;
        capturedCurrent = current;
        return configuration;
    }

    DisplayChangeResult restoreConfiguration(const DisplayConfiguration &c) override
    {
        restores.push_back(c);
        if (checkTokens && (!c.valid || !c.driver.as<FakeArrangement>()))
            return DisplayChangeResult::Failed;
        if (restoreResult == DisplayChangeResult::Successful && c == configuration)
            current = capturedCurrent;
        return restoreResult;
    }

    bool allowsModeChanges() override { return allowsChanges; }

    std::optional<int64_t> refreshMilliHz(const ModeRecord &record) const override
    {
        const FakeModeToken *token = record.driver.as<FakeModeToken>();
        return token ? token->milliHz : std::nullopt;
    }

    // The script.
    std::vector<ModeRecord> modes;
    CurrentDisplayMode current;
    DisplayChangeResult changeResult = DisplayChangeResult::Successful;
    std::deque<DisplayChangeResult> changeResults;
    bool followChanges = true;
    DisplayConfiguration configuration{true, DriverToken::of(FakeArrangement{7})};
    DisplayChangeResult restoreResult = DisplayChangeResult::Successful;
    bool allowsChanges = true;
    // On: like a real driver, a record or configuration without this fake's token is refused.
    bool checkTokens = false;
    // Runs at every enumeration call, before it answers: lets a test change the modes mid-listing.
    std::function<void(int32_t)> onEnumerate;

    // The record.
    std::vector<int32_t> enumerated;
    std::vector<uint16_t> sizesGiven; // dmSize of the record handed to each enumeration call
    std::vector<ModeRecord> changes;
    int captures = 0;
    std::vector<DisplayConfiguration> restores;

private:
    CurrentDisplayMode capturedCurrent;
};
