/*
 * Converts text between encodings with UTF-16 as the middle form: toWide decodes bytes, fromWide
 * encodes them, and the public functions chain the two or use one alone. Each helper calls the
 * system twice, first to measure and then to fill. Empty input and a failed conversion both give
 * an empty text, so a caller cannot tell them apart.
 */
#include "text_win32.h"

#include <windows.h>

#include <climits>

namespace
{

// The conversion calls count in int; a text longer than that is cut rather than wrapped.
int lengthOf(std::size_t n)
{
    return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

std::wstring toWide(std::string_view bytes, UINT codePage)
{
    const int n = lengthOf(bytes.size());
    // The system call treats a zero length as an error, so empty text is answered before it.
    if (n == 0)
        return {};
    // With an explicit length, no terminating zero is needed in the input or counted in the
    // result.
    const int needed = MultiByteToWideChar(codePage, 0, bytes.data(), n, nullptr, 0);
    if (needed <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    const int written = MultiByteToWideChar(codePage, 0, bytes.data(), n, wide.data(), needed);
    wide.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return wide;
}

std::string fromWide(std::wstring_view wide, UINT codePage)
{
    const int n = lengthOf(wide.size());
    if (n == 0)
        return {};
    // The last two arguments must be null when the target is UTF-8, or the call fails.
    const int needed =
        WideCharToMultiByte(codePage, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return {};
    std::string bytes(static_cast<std::size_t>(needed), '\0');
    const int written =
        WideCharToMultiByte(codePage, 0, wide.data(), n, bytes.data(), needed, nullptr, nullptr);
    bytes.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return bytes;
}

} // namespace

namespace win32text
{

std::string utf8FromCodePage(std::string_view bytes, unsigned codePage)
{
    return fromWide(toWide(bytes, codePage), CP_UTF8);
}

std::string codePageFromUtf8(std::string_view utf8, unsigned codePage)
{
    return fromWide(toWide(utf8, CP_UTF8), codePage);
}

std::wstring wideFromUtf8(std::string_view utf8)
{
    return toWide(utf8, CP_UTF8);
}

std::string utf8FromWide(std::wstring_view wide)
{
    return fromWide(wide, CP_UTF8);
}

} // namespace win32text
