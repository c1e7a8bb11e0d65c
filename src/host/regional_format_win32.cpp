#include "regional_format_win32.h"

#include "text_win32.h"

#include <windows.h>

#include <oleauto.h>

#include <cmath>
#include <cstdio>

namespace
{

std::string localeText(LCID locale, LCTYPE type)
{
    char text[128];
    const int n = GetLocaleInfoA(locale, type, text, sizeof text);
    return n > 0 ? std::string(text, static_cast<std::size_t>(n - 1)) : std::string();
}

DWORD localeNumber(LCID locale, LCTYPE type, DWORD fallback)
{
    DWORD value = 0;
    if (GetLocaleInfoA(locale, type | LOCALE_RETURN_NUMBER, reinterpret_cast<LPSTR>(&value),
                       sizeof value / sizeof(char)) == 0)
        return fallback;
    return value;
}

// The locale's grouping ("3;0", "3;2;0", "3") in the number-format record's form (3, 32, 30):
// a trailing ";0" repeats the last group, without it the digits left of the groups stay together.
UINT groupingOf(const std::string &grouping)
{
    std::string digits;
    for (char c : grouping)
        if (c >= '0' && c <= '9')
            digits += c;
    const bool repeats =
        grouping.size() >= 2 && grouping.compare(grouping.size() - 2, 2, ";0") == 0;
    if (repeats)
        digits.pop_back();
    else
        digits += '0';
    UINT value = 0;
    for (char c : digits) {
        if (value > 100000000)
            break;
        value = value * 10 + static_cast<UINT>(c - '0');
    }
    return value;
}

SYSTEMTIME systemTimeOf(const LocalDateTime &m)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(m.year);
    t.wMonth = static_cast<WORD>(m.month);
    t.wDay = static_cast<WORD>(m.day);
    t.wHour = static_cast<WORD>(m.hour);
    t.wMinute = static_cast<WORD>(m.minute);
    t.wSecond = static_cast<WORD>(m.second);
    return t;
}

// Values the calendar calls cannot take make them fail, as any other bad date does.
bool representable(const LocalDateTime &m)
{
    return m.year >= 1601 && m.year <= 30827 && m.month >= 1 && m.month <= 12 && m.day >= 1 &&
           m.day <= 31 && m.hour >= 0 && m.hour <= 23 && m.minute >= 0 && m.minute <= 59 &&
           m.second >= 0 && m.second <= 59;
}

// The formatting calls, into a buffer grown until the text fits; the result without its
// terminating zero. (Wine answers the number call's length query with a wrong length, so the
// length is not asked for.)
template <typename Call> std::string formatted(Call call)
{
    for (std::size_t size = 128; size <= 65536; size *= 2) {
        std::string text(size, '\0');
        const int n = call(text.data(), static_cast<int>(size));
        if (n > 0) {
            text.resize(static_cast<std::size_t>(n - 1));
            return text;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            break;
    }
    return {};
}

} // namespace

Win32RegionalFormat::Win32RegionalFormat(unsigned long localeId)
    : m_locale(localeId),
      m_codePage(static_cast<unsigned>(localeNumber(localeId, LOCALE_IDEFAULTANSICODEPAGE, CP_ACP)))
{
}

std::string Win32RegionalFormat::formatNumber(double value, int decimals) const
{
    if (decimals < 0)
        decimals = 0;
    // The call takes plain digits with a '.' and rounds them itself; the record says how many
    // decimals to keep, the rest comes from the locale.
    std::string plain(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.*f", decimals, value)),
                      '\0');
    std::snprintf(plain.data(), plain.size() + 1, "%.*f", decimals, value);
    if (!std::isfinite(value))
        return plain;
    std::string decimal = localeText(m_locale, LOCALE_SDECIMAL);
    std::string thousand = localeText(m_locale, LOCALE_STHOUSAND);
    NUMBERFMTA record{};
    record.NumDigits = static_cast<UINT>(decimals);
    record.LeadingZero = localeNumber(m_locale, LOCALE_ILZERO, 1);
    record.Grouping = groupingOf(localeText(m_locale, LOCALE_SGROUPING));
    record.lpDecimalSep = decimal.data();
    record.lpThousandSep = thousand.data();
    record.NegativeOrder = localeNumber(m_locale, LOCALE_INEGNUMBER, 1);
    const std::string text = formatted([&](char *out, int size) {
        return GetNumberFormatA(m_locale, 0, plain.c_str(), &record, out, size);
    });
    if (text.empty())
        return plain;
    return win32text::utf8FromCodePage(text, m_codePage);
}

std::optional<double> Win32RegionalFormat::parseNumber(const std::string &text) const
{
    // The automation conversion reads numbers as the locale writes them, separators included.
    std::wstring wide = win32text::wideFromUtf8(text);
    if (wide.empty())
        return std::nullopt;
    double value = 0;
    if (FAILED(VarR8FromStr(wide.data(), m_locale, 0, &value)))
        return std::nullopt;
    return value;
}

std::string Win32RegionalFormat::shortDate(const LocalDateTime &moment) const
{
    if (!representable(moment))
        return {};
    const SYSTEMTIME t = systemTimeOf(moment);
    return win32text::utf8FromCodePage(formatted([&](char *out, int size) {
                                           return GetDateFormatA(m_locale, DATE_SHORTDATE, &t,
                                                                 nullptr, out, size);
                                       }),
                                       m_codePage);
}

std::string Win32RegionalFormat::timeWithSeconds(const LocalDateTime &moment) const
{
    if (!representable(moment))
        return {};
    const SYSTEMTIME t = systemTimeOf(moment);
    return win32text::utf8FromCodePage(formatted([&](char *out, int size) {
                                           return GetTimeFormatA(m_locale, 0, &t, nullptr, out,
                                                                 size);
                                       }),
                                       m_codePage);
}
