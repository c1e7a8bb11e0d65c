#pragma once

#include "regional_format.h"

#include <QLocale>
#include <QString>

// Regional formats from a QLocale (the user's own by default).
class QtRegionalFormat : public RegionalFormat
{
public:
    explicit QtRegionalFormat(QLocale locale = QLocale());

    std::string formatNumber(double value, int decimals) const override;
    std::optional<double> parseNumber(const std::string &text) const override;
    std::string shortDate(const LocalDateTime &moment) const override;
    std::string timeWithSeconds(const LocalDateTime &moment) const override;

    // The locale's long time format with its time-zone field and whatever only framed or
    // separated that field taken out: "H:mm:ss (t)" gives "H:mm:ss", "t HH:mm:ss" "HH:mm:ss".
    static QString timeFormatWithoutZone(const QString &longFormat);

private:
    QLocale m_locale;
    QString m_timeFormat;
};
