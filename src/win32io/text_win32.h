#pragma once

#include <string>
#include <string_view>

// Text between the program's UTF-8 and the 8-bit and UTF-16 forms the Win32 calls take. Code
// pages are Win32 code-page numbers (0: the ANSI code page). A character the code page cannot
// hold becomes the code page's default character.
namespace win32text
{
std::string utf8FromCodePage(std::string_view bytes, unsigned codePage = 0);
std::string codePageFromUtf8(std::string_view utf8, unsigned codePage = 0);
std::wstring wideFromUtf8(std::string_view utf8);
std::string utf8FromWide(std::wstring_view wide);
} // namespace win32text
