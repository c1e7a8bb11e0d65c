#pragma once

// What every regional-format adapter must do with the locales users meet most: numbers in English
// (United States) and German (Germany), parsing them back, and the short date and the time with
// seconds. An adapter's test instantiates the suite with a type that says how it is made:
//   struct Formats {
//       using Format = SomeRegionalFormat; // made from a locale of its platform
//       static inline const SomeLocale english = ..., german = ...;
//       static constexpr const char *englishDate = "...", *germanDate = "..."; // 22 December 2026
//   };
// The short dates are the one thing the platforms' locale data write differently (two-digit
// years in Qt's, four in Windows'), so the adapter's type gives them.
#include "regional_format.h"

#include <gtest/gtest.h>

#include <optional>

enum class Region { English, German };

inline const char *nameOf(Region region)
{
    return region == Region::English ? "English" : "German";
}

template <class Formats> class RegionalFormatContract : public ::testing::Test
{
protected:
    static typename Formats::Format make(Region region)
    {
        return typename Formats::Format(region == Region::English ? Formats::english
                                                                  : Formats::german);
    }
};
TYPED_TEST_SUITE_P(RegionalFormatContract);

TYPED_TEST_P(RegionalFormatContract, NumbersInEnglishAndGerman)
{
    struct {
        Region region;
        double value;
        int decimals;
        const char *text;
    } const cases[] = {
        {Region::English, 1.0, 2, "1.00"},
        {Region::English, 1023.999, 0, "1,024"},
        {Region::English, 0.0, 0, "0"},
        {Region::English, 0.5, 2, "0.50"},
        {Region::English, 10240.0, 2, "10,240.00"},
        {Region::English, 4194304.0, 2, "4,194,304.00"},
        {Region::English, -2048.5, 1, "-2,048.5"},
        {Region::English, 1e20, 2, "100,000,000,000,000,000,000.00"},
        {Region::German, 10240.0, 2, "10.240,00"},
        {Region::German, 1024.0, 0, "1.024"},
        {Region::German, 1023.999, 0, "1.024"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TestFixture::make(c.region).formatNumber(c.value, c.decimals), c.text)
            << nameOf(c.region) << ' ' << c.value;
}

TYPED_TEST_P(RegionalFormatContract, ParsesPlainDigitsInAnyLocaleAndRefusesOtherText)
{
    for (Region region : {Region::English, Region::German}) {
        SCOPED_TRACE(nameOf(region));
        const auto format = TestFixture::make(region);
        EXPECT_EQ(format.parseNumber("24680656"), 24680656.0);
        EXPECT_EQ(format.parseNumber("-500"), -500.0);
        EXPECT_EQ(format.parseNumber(""), std::nullopt);
        EXPECT_EQ(format.parseNumber("Unknow"), std::nullopt);
        EXPECT_EQ(format.parseNumber("12 KB"), std::nullopt);
    }
    EXPECT_EQ(TestFixture::make(Region::German).parseNumber("1.024,5"), 1024.5);
    EXPECT_EQ(TestFixture::make(Region::English).parseNumber("1,024.5"), 1024.5);
    // What formatNumber writes reads back.
    const auto german = TestFixture::make(Region::German);
    EXPECT_EQ(german.parseNumber(german.formatNumber(4194304.25, 2)), 4194304.25);
}

TYPED_TEST_P(RegionalFormatContract, ShortDateAndTimeWithSeconds)
{
    const LocalDateTime moment{2026, 12, 22, 13, 45, 10};
    const auto english = TestFixture::make(Region::English);
    EXPECT_EQ(english.shortDate(moment), TypeParam::englishDate);
    EXPECT_EQ(english.timeWithSeconds(moment), "1:45:10 PM");
    const auto german = TestFixture::make(Region::German);
    EXPECT_EQ(german.shortDate(moment), TypeParam::germanDate);
    EXPECT_EQ(german.timeWithSeconds(moment), "13:45:10");
}

REGISTER_TYPED_TEST_SUITE_P(RegionalFormatContract, NumbersInEnglishAndGerman,
                            ParsesPlainDigitsInAnyLocaleAndRefusesOtherText,
                            ShortDateAndTimeWithSeconds);
