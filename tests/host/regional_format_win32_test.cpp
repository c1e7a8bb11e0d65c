// Regional formats from the Win32 national-language calls under Wine: the cases every adapter
// passes (English and German numbers, dates and times, parsing back), moments no calendar holds,
// the user's own changes to the settings, and texts that arrive in a locale's own code page.
#include "regional_format_contract.h"
#include "regional_format_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr unsigned long kEnglish = 0x0409; // English (United States)
constexpr unsigned long kGerman = 0x0407;  // German (Germany)
constexpr unsigned long kGreek = 0x0408;

TEST(Win32RegionalFormat, AMomentNoCalendarHoldsGivesEmptyTexts)
{
    const Win32RegionalFormat english(kEnglish);
    for (const LocalDateTime &bad :
         {LocalDateTime{2026, 13, 1, 0, 0, 0}, LocalDateTime{2026, 2, 30, 0, 0, 0},
          LocalDateTime{-5, 1, 1, 0, 0, 0}})
        EXPECT_EQ(english.shortDate(bad), "") << bad.year << '-' << bad.month << '-' << bad.day;
    for (const LocalDateTime &bad :
         {LocalDateTime{2026, 1, 1, 24, 0, 0}, LocalDateTime{2026, 1, 1, 12, 60, 0},
          LocalDateTime{2026, 1, 1, 12, 0, -1}})
        EXPECT_EQ(english.timeWithSeconds(bad), "")
            << bad.hour << ':' << bad.minute << ':' << bad.second;
}

TEST(Win32RegionalFormat, TextsOfALocaleArriveInItsOwnCodePage)
{
    // Greek writes its afternoon mark in Greek letters, code page 1253; the exact mark is the
    // locale data's (Wine has "μ.μ.", Windows versions differ), so only its letters are checked.
    const std::string shown =
        Win32RegionalFormat(kGreek).timeWithSeconds({2026, 12, 22, 13, 45, 10});
    EXPECT_NE(shown.find("1:45:10"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\xCE\xBC"), std::string::npos) << shown; // μ
}

// The user's own changes to the regional settings, made the way the control panel makes them,
// and put back afterwards. (The tests of this program hold a lock, so no other test of it sees
// them.)
class UserSettings : public ::testing::Test
{
protected:
    void set(LCTYPE type, const char *value)
    {
        char old[128];
        ASSERT_GT(GetLocaleInfoA(LOCALE_USER_DEFAULT, type, old, sizeof old), 0);
        m_saved.push_back({type, old});
        ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, type, value));
    }
    void TearDown() override
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            SetLocaleInfoA(LOCALE_USER_DEFAULT, it->first, it->second.c_str());
    }

private:
    std::vector<std::pair<LCTYPE, std::string>> m_saved;
};

TEST_F(UserSettings, TheDefaultFollowsTheUsersOwnSettings)
{
    set(LOCALE_SDECIMAL, ",");
    set(LOCALE_STHOUSAND, "'");
    set(LOCALE_SGROUPING, "3;2;0");
    // The currency's separators too, as the control panel's format choice sets them: the
    // number parser reads those as well.
    set(LOCALE_SMONDECIMALSEP, ",");
    set(LOCALE_SMONTHOUSANDSEP, "'");
    set(LOCALE_SSHORTDATE, "yyyy-MM-dd");
    set(LOCALE_STIMEFORMAT, "HH' h 'mm' m 'ss");
    const Win32RegionalFormat user;
    EXPECT_EQ(user.formatNumber(12345678.5, 2), "1'23'45'678,50");
    EXPECT_EQ(user.parseNumber("1'024,5"), 1024.5);
    const LocalDateTime moment{2026, 12, 22, 7, 5, 9};
    EXPECT_EQ(user.shortDate(moment), "2026-12-22");
    EXPECT_EQ(user.timeWithSeconds(moment), "07 h 05 m 09");
}

TEST(Win32RegionalFormat, TheClockReadsAPlausibleLocalMoment)
{
    SYSTEMTIME t{};
    GetLocalTime(&t);
    const LocalDateTime now{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
    EXPECT_GE(now.year, 2024);
    EXPECT_EQ(Win32RegionalFormat(kEnglish).shortDate(now).empty(), false);
}

} // namespace

// The cases every adapter passes. Windows writes the English short date with four-digit years
// (M/d/yyyy).
struct Win32Formats {
    using Format = Win32RegionalFormat;
    static constexpr unsigned long english = kEnglish, german = kGerman;
    static constexpr const char *englishDate = "12/22/2026", *germanDate = "22.12.2026";
};
INSTANTIATE_TYPED_TEST_SUITE_P(Win32RegionalFormat, RegionalFormatContract, Win32Formats);
