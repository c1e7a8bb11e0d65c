/*
 * Decodes system bytes to UTF-8 through win32text, using the code page fixed at construction.
 */
#include "platform_text_win32.h"

#include "text_win32.h"

Win32PlatformText::Win32PlatformText(unsigned codePage) : m_codePage(codePage) {}

std::string Win32PlatformText::decode(std::string_view bytes) const
{
    return win32text::utf8FromCodePage(bytes, m_codePage);
}
