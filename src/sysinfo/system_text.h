#pragma once

#include <QString>

#include <optional>
#include <string>

// The text a system call writes into a buffer of kSystemTextBufferChars characters: the whole
// text when it fits with its terminating zero, else the empty text, as for a failed call.
QString TextFromSystemBuffer(const std::optional<std::string> &text);
