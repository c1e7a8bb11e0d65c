// Regional formats through QLocale: the cases every adapter passes, and the time-zone field taken
// out of every long time format Qt knows.
#include "regional_format_contract.h"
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

// The cases every adapter passes, in Qt's locale data.
struct QtFormats {
    using Format = QtRegionalFormat;
    static inline const QLocale english = kEnglish, german = kGerman;
    static constexpr const char *englishDate = "12/22/26", *germanDate = "22.12.26";
};
INSTANTIATE_TYPED_TEST_SUITE_P(QtRegionalFormat, RegionalFormatContract, QtFormats);
