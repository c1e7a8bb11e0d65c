/*
 * Formats and parses through one QLocale, converting between its QString and the callers' UTF-8.
 * The constructor cuts the zone field out of the locale's long time format once, and
 * timeWithSeconds() reuses the stored pattern. Dates and times pass through QDate and QTime, which
 * hold no zone.
 */
#include "regional_format_qt.h"

#include <QDate>
#include <QTime>

namespace
{

QDate dateOf(const LocalDateTime &m)
{
    return QDate(m.year, m.month, m.day);
}

QTime timeOf(const LocalDateTime &m)
{
    return QTime(m.hour, m.minute, m.second);
}

// Characters that only frame or separate a zone field: blanks, list commas and brackets.
bool leadsZone(QChar c)
{
    return c.isSpace() || c == u',' || c == u'(' || c == u'[' || c == u'\uFF08';
}

bool trailsZone(QChar c)
{
    return c.isSpace() || c == u',' || c == u')' || c == u']' || c == u'\uFF09';
}

} // namespace

// Relies on m_locale being declared before m_timeFormat: the format is read from the member, as
// the parameter has been moved from by then.
QtRegionalFormat::QtRegionalFormat(QLocale locale)
    : m_locale(std::move(locale)),
      m_timeFormat(timeFormatWithoutZone(m_locale.timeFormat(QLocale::LongFormat)))
{
}

QString QtRegionalFormat::timeFormatWithoutZone(const QString &longFormat)
{
    QString format = longFormat;
    qsizetype i = 0;
    bool quoted = false;
    while (i < format.size()) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            // A doubled quote, Qt's way to write a literal one, toggles twice and leaves the state
            // as it was.
            quoted = !quoted;
            ++i;
            continue;
        }
        if (quoted || c != u't') {
            ++i;
            continue;
        }
        // A run such as "tttt" is one zone field, so it is taken out whole.
        qsizetype end = i;
        while (end < format.size() && format.at(end) == u't')
            ++end;
        // Quoted text never counts as framing: "'kl'. HH:mm:ss t" keeps its "'kl'.".
        qsizetype from = i;
        while (from > 0 && leadsZone(format.at(from - 1)))
            --from;
        qsizetype to = end;
        while (to < format.size() && trailsZone(format.at(to)))
            ++to;
        // A zone between two other fields leaves one blank between them.
        const bool between = from > 0 && to < format.size();
        // In "HH (t) mm" the cut runs from 2 to 7 and leaves "HH mm"; the scan resumes at 3, just
        // past the blank, because the text has shrunk.
        format.replace(from, to - from, between ? QStringLiteral(" ") : QString());
        i = from + (between ? 1 : 0);
    }
    return format.trimmed();
}

std::string QtRegionalFormat::formatNumber(double value, int decimals) const
{
    // 'f' keeps fixed notation, so a large value never turns into an exponent.
    return m_locale.toString(value, 'f', decimals).toStdString();
}

std::optional<double> QtRegionalFormat::parseNumber(const std::string &text) const
{
    bool ok = false;
    const double value = m_locale.toDouble(QString::fromStdString(text), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::string QtRegionalFormat::shortDate(const LocalDateTime &moment) const
{
    return m_locale.toString(dateOf(moment), QLocale::ShortFormat).toStdString();
}

std::string QtRegionalFormat::timeWithSeconds(const LocalDateTime &moment) const
{
    return m_locale.toString(timeOf(moment), m_timeFormat).toStdString();
}
