#include "system_text.h"

#include "platform_text.h"
#include "system_source.h"

std::string TextFromSystemBuffer(const std::optional<std::string> &text,
                                 const PlatformText &platformText)
{
    // A text of 255 characters or more does not fit: the call reports the size it would need
    // and writes nothing, so nothing of it is shown.
    if (!text || text->size() >= static_cast<size_t>(kSystemTextBufferChars))
        return {};
    return platformText.decode(*text);
}
