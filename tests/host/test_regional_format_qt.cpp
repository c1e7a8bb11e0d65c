// Regional formats through QLocale, for the locales users meet, and the time-zone field taken out
// of every long time format Qt knows.
#include "regional_format_qt.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTime>

#include <gtest/gtest.h>

namespace
{

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

TEST(QtRegionalFormat, NumbersInEnglishAndGerman)
{
    struct {
        const QLocale &locale;
        double value;
        int decimals;
        const char *text;
    } const cases[] = {
        {kEnglish, 1.0, 2, "1.00"},
        {kEnglish, 1023.999, 0, "1,024"},
        {kEnglish, 0.0, 0, "0"},
        {kEnglish, 10240.0, 2, "10,240.00"},
        {kEnglish, 4194304.0, 2, "4,194,304.00"},
        {kGerman, 10240.0, 2, "10.240,00"},
        {kGerman, 1024.0, 0, "1.024"},
        {kGerman, 1023.999, 0, "1.024"},
    };
    for (const auto &c : cases) {
        const QtRegionalFormat format(c.locale);
        EXPECT_EQ(format.formatNumber(c.value, c.decimals), c.text)
            << c.locale.name().toStdString() << ' ' << c.value;
    }
}

TEST(QtRegionalFormat, ParsesPlainDigitsInAnyLocaleAndRefusesOtherText)
{
    for (const QLocale &locale : {kEnglish, kGerman}) {
        const QtRegionalFormat format(locale);
        EXPECT_EQ(format.parseNumber("24680656"), 24680656.0);
        EXPECT_EQ(format.parseNumber("-500"), -500.0);
        EXPECT_EQ(format.parseNumber(""), std::nullopt);
        EXPECT_EQ(format.parseNumber("Unknow"), std::nullopt);
    }
    EXPECT_EQ(QtRegionalFormat(kGerman).parseNumber("1.024,5"), 1024.5);
    EXPECT_EQ(QtRegionalFormat(kEnglish).parseNumber("1,024.5"), 1024.5);
}

TEST(QtRegionalFormat, ShortDateAndTimeWithSeconds)
{
    const LocalDateTime moment{2026, 12, 22, 13, 45, 10};
    const QtRegionalFormat english(kEnglish);
    EXPECT_EQ(english.shortDate(moment), "12/22/26");
    EXPECT_EQ(english.timeWithSeconds(moment), "1:45:10 PM");
    const QtRegionalFormat german(kGerman);
    EXPECT_EQ(german.shortDate(moment), "22.12.26");
    EXPECT_EQ(german.timeWithSeconds(moment), "13:45:10");
}

TEST(QtRegionalFormat, ZoneFieldLeavesNothingBehind)
{
    struct {
        const char *format;
        const char *without;
    } const cases[] = {
        {"HH:mm:ss t", "HH:mm:ss"},
        {"H:mm:ss (t)", "H:mm:ss"},                 // Catalan
        {"APh:mm:ss [t]", "APh:mm:ss"},             // Cantonese
        {"HH:mm:ss, t", "HH:mm:ss"},                // Belarusian
        {"h:mm:ss AP, t", "h:mm:ss AP"},            // Albanian
        {"t HH:mm:ss", "HH:mm:ss"},                 // Burmese
        {"H:mm:ss 'ч'. t", "H:mm:ss 'ч'."},         // Bulgarian keeps its abbreviation
        {"'kl'. HH:mm:ss t", "'kl'. HH:mm:ss"},     // Norwegian Nynorsk
        {"'Klock' H.mm:ss (t)", "'Klock' H.mm:ss"}, // Low German
        {"HH:mm:ss 't' tttt", "HH:mm:ss 't'"},      // a quoted t is text, not the zone
        {"HH:mm t ss", "HH:mm ss"},                 // between two fields: one blank stays
        {"HH:mm:ss", "HH:mm:ss"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QtRegionalFormat::timeFormatWithoutZone(QString::fromUtf8(c.format)),
                  QString::fromUtf8(c.without))
            << c.format;
}

TEST(QtRegionalFormat, EveryLocaleShowsItsTimeWithSecondsAndNoTraceOfTheZone)
{
    const LocalDateTime moment{2026, 12, 22, 15, 31, 19};
    const QRegularExpression stray(QStringLiteral("[\\(\\)\\[\\]\uFF08\uFF09]|[,\\s]$|^[,\\s]"));
    QSet<QString> formats;
    for (const QLocale &locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        const QString longFormat = locale.timeFormat(QLocale::LongFormat);
        if (formats.contains(longFormat))
            continue;
        formats.insert(longFormat);
        const QString shown =
            QString::fromStdString(QtRegionalFormat(locale).timeWithSeconds(moment));
        const QString seconds = locale.toString(19).rightJustified(2, locale.zeroDigit().at(0));
        SCOPED_TRACE(locale.name().toStdString() + " " + longFormat.toStdString() + " -> " +
                     shown.toStdString());
        EXPECT_FALSE(stray.match(shown).hasMatch());
        EXPECT_TRUE(shown.contains(seconds));
        // What is left of the format is the locale's own time with seconds.
        EXPECT_EQ(shown, locale.toString(QTime(15, 31, 19),
                                         QtRegionalFormat::timeFormatWithoutZone(longFormat)));
    }
    EXPECT_GT(formats.size(), 10);
}

} // namespace
