#pragma once

#include <optional>
#include <string>

class PlatformText;

// The text a system call writes into a buffer of kSystemTextBufferChars characters, as UTF-8: the
// whole text when its 8-bit bytes fit with their terminating zero, else the empty text, as for a
// failed call.
std::string TextFromSystemBuffer(const std::optional<std::string> &text,
                                 const PlatformText &platformText);
