#pragma once

#include "form_layout.h"

#include <QFont>
#include <QString>

#include <optional>
#include <string>
#include <vector>

// The program's default font: the largest size of our preferred families at which every design
// text of the main window fits its control, so no caption is ever cut off. Searched once per
// machine set-up and kept in the user's cache (see below); the same font for the whole process.
QFont WindowFont();

// The same, with the cache in `cachePath` (empty: none). Searches when the cache has no answer
// that still holds, and writes the new answer there.
QFont WindowFont(const std::string &cachePath);

// The search itself, measuring the design texts size by size, whatever any cache says.
QFont SearchWindowFont();

// True when `text` fits a control of this kind and pixel size in `font`.
bool DesignTextFits(const QFont &font, layout::Kind kind, layout::Look look, const QString &text,
                    int widthPx, int heightPx);

// The cache of the search's answer. Loading fonts to measure them is what start-up paid for;
// the answer changes only with what is recorded beside it: the fingerprint (Qt's version and
// platform, the screen's scale, the designs and the search itself) and the state of every file
// fontconfig reads (its configuration, its font directories, the fonts of our families). Any
// change there, or a cached size that no longer fits the texts that fit it most tightly, and
// the search runs again.
namespace windowfont
{

struct Answer {
    QString family;
    int pixelSize = 0;
    std::vector<std::string> tightest; // the controls whose texts fit with the least room
    bool operator==(const Answer &) const = default;
};

// $XDG_CACHE_HOME/hostlens/window-font, else ~/.cache/hostlens/window-font; empty without
// either.
std::string CachePath();

// What the answer depends on besides files, as one line of text.
std::string Fingerprint();

// The files and directories whose change can change the answer, as fontconfig names them.
std::vector<std::string> FontconfigFiles(const std::vector<QString> &families);

// The cached answer, if the file holds one for `fingerprint` and none of its files has changed.
std::optional<Answer> ReadCache(const std::string &path, const std::string &fingerprint);

// Writes `answer` with the fingerprint and the present state of `files`; false if it cannot.
bool WriteCache(const std::string &path, const std::string &fingerprint, const Answer &answer,
                const std::vector<std::string> &files);

} // namespace windowfont
