/*
 * Chooses the font in which the texts of the main window's design fit their controls, and
 * remembers the choice in a cache file. WindowFont first builds a fingerprint of the design and
 * the font settings, then takes the cached answer if the fingerprint, the recorded file states and
 * a few measured texts all still agree. Otherwise it searches family by family and size by size,
 * and writes a new cache. Search, cache check and DesignTextFits share one measure, Slack. The
 * QGuiApplication must exist before any font is measured.
 */
#include "window_font.h"

#include "main_window_layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>

#include <X11/Xlib.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>

namespace
{

// Room that a push button's frame, and a group box's title indent, take from the text.
constexpr int ButtonPaddingPx = 8;
// This and the other padding go into the fingerprint, as do the sizes below, so changing one of
// them makes older cache files unusable.
constexpr int FrameTitlePaddingPx = 16;

// Narrow families first: the captions were laid out for a narrow 8-point system font.
const char *const Families[] = {"DejaVu Sans Condensed", "DejaVu Sans"};
constexpr int LargestPx = 11;
constexpr int SmallestPx = 9;
constexpr int FallbackPx = 8; // when nothing fits: smaller still would not be read
constexpr size_t TightestKept = 3;

// ReadCache refuses a file whose first line differs, so a new number here drops older caches after
// a change the fingerprint does not cover, such as the literal 4 in Slack.
constexpr const char *CacheMagic = "hostlens-window-font 1";
constexpr qint64 CacheLimitBytes = 64 * 1024;

// The size is set in pixels because the controls are measured in pixels; a size in points would
// also vary with the font DPI.
QFont MakeFont(const QString &family, int pixels)
{
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    return font;
}

// How many pixels the text has to spare in its control (negative: it is cut off), across or
// down, whichever is less.
int Slack(const QFontMetrics &fm, const layout::Control &c)
{
    const layout::Rect px = layout::PixelRect(c.twips);
    int room = px.width;
    int height = px.height;
    switch (c.kind) {
    case layout::Kind::Button:
        room -= ButtonPaddingPx;
        height -= 2;
        break;
    case layout::Kind::Frame:
        room -= FrameTitlePaddingPx;
        break;
    case layout::Kind::Label:
        if (c.look != layout::Look::ValueField)
            break;
        // A value field has a border like a text box and shares its allowance: 67 pixels of width
        // leave 63 for the text. A plain caption has left the switch above with its full width.
        [[fallthrough]];
    case layout::Kind::TextBox:
        room -= 4; // border and inner margin
        break;
    default:
        break;
    }
    // With 10 pixels to spare across and 2 down the answer is 2. An empty text has no width, but
    // the font must still be low enough for its control.
    return std::min(room - fm.horizontalAdvance(QString::fromUtf8(c.text)), height - fm.height());
}

// The answer at one size: the controls with least room, or nothing when a text does not fit.
std::optional<windowfont::Answer> TryFont(const QString &family, int pixels)
{
    const QFontMetrics fm(MakeFont(family, pixels));
    std::vector<std::pair<int, const char *>> slack;
    for (const layout::Control &c : layout::MainWindowDesign().controls) {
        const int s = Slack(fm, c);
        // One text that is cut off rules out the whole size; a slack of 0 still fits.
        if (s < 0)
            return std::nullopt;
        // Empty texts passed the height check above but are not kept for the cache check. The text
        // is read without a null check, so a control that sets none, such as Combo1, relies on a
        // default that is not null.
        if (*c.text)
            slack.emplace_back(s, c.name);
    }
    std::sort(slack.begin(), slack.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    windowfont::Answer answer{family, pixels, {}};
    for (size_t i = 0; i < slack.size() && i < TightestKept; ++i)
        answer.tightest.emplace_back(slack[i].second);
    return answer;
}

windowfont::Answer Search()
{
    // The family counts for more than the size: the condensed one at 9 pixels is taken before the
    // second is tried at 11.
    for (const char *family : Families)
        for (int pixels = LargestPx; pixels >= SmallestPx; --pixels)
            if (auto answer = TryFont(QString::fromLatin1(family), pixels))
                return *answer;
    // This answer lists no tightest controls, so once it is cached StillFits accepts it without
    // measuring, and the failed search is not repeated at each start.
    return {QString::fromLatin1(Families[std::size(Families) - 1]), FallbackPx, {}};
}

// A cached answer holds while the texts that fitted most tightly still fit: a cheap check that
// a change the fingerprint cannot see (a hinting setting, say) has not made them too wide.
bool StillFits(const windowfont::Answer &answer)
{
    const QFontMetrics fm(MakeFont(answer.family, answer.pixelSize));
    for (const std::string &name : answer.tightest) {
        // A name the design no longer has makes the cached answer void.
        const layout::Control *c = layout::FindControl(layout::MainWindowDesign(), name.c_str());
        if (!c || Slack(fm, *c) < 0)
            return false;
    }
    return true;
}

// FNV-1a, 64 bits: stable from build to build, unlike std::hash.
struct Fnv {
    uint64_t h = 14695981039346656037ull;
    void add(const void *data, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            h ^= static_cast<const unsigned char *>(data)[i];
            h *= 1099511628211ull;
        }
    }
    // The closing zero is hashed too, so that "ab" followed by "c" differs from "a" followed by
    // "bc".
    void add(const char *s) { add(s, std::strlen(s) + 1); }
    void add(int v) { add(&v, sizeof v); }
};

// A file's state: "mtime size", or "-" when it is missing.
std::string FileState(const std::string &path)
{
    struct stat st {
    };
    // Any failure of stat counts as missing, not only an absent file.
    if (::stat(path.c_str(), &st) != 0)
        return "-";
    std::ostringstream s;
    // For 12 seconds, 5 nanoseconds and 340 bytes this gives "12.5 340". The nanoseconds are not
    // padded, as the text is only compared for equality. ReadCache relies on there being exactly
    // one space.
    s << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec << ' ' << st.st_size;
    return s.str();
}

void AddAll(std::vector<std::string> &to, FcStrList *list)
{
    if (!list)
        return;
    // The strings belong to the list, so they are copied before FcStrListDone frees it.
    while (FcChar8 *s = FcStrListNext(list))
        to.emplace_back(reinterpret_cast<const char *>(s));
    FcStrListDone(list);
}

std::string Environment(const char *name)
{
    const char *v = std::getenv(name);
    // An unset variable and an empty one look the same to callers.
    return v ? v : "";
}

} // namespace

bool DesignTextFits(const QFont &font, layout::Kind kind, layout::Look look, const QString &text,
                    int widthPx, int heightPx)
{
    // The control below only points into these bytes, so they must live until Slack has measured
    // them. The pixel sizes are scaled to twips because Slack converts them back.
    const QByteArray utf8 = text.toUtf8();
    layout::Control c{
        .kind = kind,
        .text = utf8.constData(),
        .twips = {0, 0, widthPx * layout::TwipsPerPixel, heightPx * layout::TwipsPerPixel},
        .look = look};
    return Slack(QFontMetrics(font), c) >= 0;
}

QFont SearchWindowFont()
{
    // Neither reads nor writes the cache.
    const windowfont::Answer answer = Search();
    return MakeFont(answer.family, answer.pixelSize);
}

QFont WindowFont(const std::string &cachePath)
{
    // Built once, so that the cache is written under the same key it was looked up by.
    const std::string fingerprint = windowfont::Fingerprint();
    if (!cachePath.empty())
        if (auto cached = windowfont::ReadCache(cachePath, fingerprint);
            cached && StillFits(*cached))
            return MakeFont(cached->family, cached->pixelSize);

    const windowfont::Answer answer = Search();
    if (!cachePath.empty()) {
        std::vector<QString> families;
        for (const char *f : Families)
            families.push_back(QString::fromLatin1(f));
        // The result is ignored on purpose: without a cache file the next start merely searches
        // again. The fontconfig files are gathered only here, so a start that finds a good cache
        // skips that work.
        windowfont::WriteCache(cachePath, fingerprint, answer,
                               windowfont::FontconfigFiles(families));
    }
    return MakeFont(answer.family, answer.pixelSize);
}

QFont WindowFont()
{
    // Chosen at the first call and kept for the program's life; later changes to settings or
    // screen are not seen.
    static const QFont font = WindowFont(windowfont::CachePath());
    return font;
}

namespace windowfont
{

std::string CachePath()
{
    std::string dir = Environment("XDG_CACHE_HOME");
    // A relative path is passed over: with XDG_CACHE_HOME set to "tmp", the cache goes below HOME.
    // With no HOME either, the empty result tells WindowFont to do without a cache.
    if (dir.empty() || dir.front() != '/') {
        const std::string home = Environment("HOME");
        if (home.empty())
            return {};
        dir = home + "/.cache";
    }
    return dir + "/hostlens/window-font";
}

std::string Fingerprint()
{
    Fnv design;
    for (const layout::Control &c : layout::MainWindowDesign().controls) {
        design.add(c.name);
        design.add(static_cast<int>(c.kind));
        design.add(static_cast<int>(c.look));
        design.add(c.text);
        // Only the size is hashed: Slack ignores the position, so moving a control keeps the cache
        // valid.
        design.add(c.twips.width);
        design.add(c.twips.height);
    }
    for (const char *f : Families)
        design.add(f);
    for (int v : {LargestPx, SmallestPx, FallbackPx, ButtonPaddingPx, FrameTitlePaddingPx})
        design.add(v);

    std::ostringstream s;
    s << "qt=" << qVersion() << " platform=" << QGuiApplication::platformName().toStdString();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        s << " dpr=" << screen->devicePixelRatio();
    // Where fontconfig and Qt look for their settings, and Qt's own font and scale settings.
    for (const char *name :
         {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "XDG_CONFIG_HOME",
          "XDG_DATA_HOME", "HOME", "QT_FONT_DPI", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
          "QT_ENABLE_HIGHDPI_SCALING"})
        s << ' ' << name << '=' << Environment(name);
    // The X resources' font settings (hinting, antialiasing), as read when the program
    // connected; no request to the server.
    Fnv xft;
    // The interface is null on platforms other than X11. The hash then keeps its starting value,
    // which is still written below.
    if (auto *x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (Display *display = x11->display())
            if (const char *resources = XResourceManagerString(display)) {
                std::istringstream lines(resources);
                for (std::string line; std::getline(lines, line);)
                    if (line.rfind("Xft.", 0) == 0)
                        xft.add(line.c_str());
            }
    s << " xft=" << std::hex << xft.h << " design=" << design.h;
    std::string text = s.str();
    // The cache holds the fingerprint on one line, and an environment value may contain a line
    // break that would split it.
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

std::vector<std::string> FontconfigFiles(const std::vector<QString> &families)
{
    std::vector<std::string> files;
    FcConfig *config = FcConfigGetCurrent();
    if (!config)
        return files;
    // Directories are recorded like files: adding or removing an entry changes a directory's time,
    // and with it the state ReadCache compares.
    AddAll(files, FcConfigGetConfigFiles(config));
    AddAll(files, FcConfigGetFontDirs(config));
    AddAll(files, FcConfigGetCacheDirs(config));
    // The user's own configuration, included where it exists: recorded missing, so that
    // creating it counts as a change.
    const std::string home = Environment("HOME");
    std::string configHome = Environment("XDG_CONFIG_HOME");
    if (configHome.empty() && !home.empty())
        configHome = home + "/.config";
    if (!configHome.empty()) {
        files.push_back(configHome + "/fontconfig");
        files.push_back(configHome + "/fontconfig/fonts.conf");
        files.push_back(configHome + "/fontconfig/conf.d");
    }
    if (!home.empty()) {
        files.push_back(home + "/.fonts.conf");
        files.push_back(home + "/.fonts.conf.d");
    }
    // The font file each family resolves to.
    for (const QString &family : families) {
        FcPattern *pattern = FcPatternCreate();
        const QByteArray name = family.toUtf8();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.constData()));
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern *match = FcFontMatch(config, pattern, &result)) {
            FcChar8 *file = nullptr;
            // The file name belongs to the match, so it is copied before the match is destroyed.
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
                files.emplace_back(reinterpret_cast<const char *>(file));
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    // Sorted first because unique removes only neighbouring duplicates.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

std::optional<Answer> ReadCache(const std::string &path, const std::string &fingerprint)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte beyond the limit is asked for, which tells a file of exactly the limit from a
    // longer one; the longer one is refused.
    const QByteArray bytes = file.read(CacheLimitBytes + 1);
    if (bytes.size() > CacheLimitBytes)
        return std::nullopt;

    std::istringstream in(bytes.toStdString());
    std::string line;
    if (!std::getline(in, line) || line != CacheMagic)
        return std::nullopt;
    // Compared before any file line, so a changed setting ends the reading before a single stat.
    if (!std::getline(in, line) || line != "key " + fingerprint)
        return std::nullopt;
    Answer answer;
    bool haveFont = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string tag;
        fields >> tag;
        if (tag == "font") {
            int pixels = 0;
            std::string family;
            if (!(fields >> pixels) || pixels < 1 || pixels > 200)
                return std::nullopt;
            // The family is the rest of the line, since its name may contain spaces.
            std::getline(fields >> std::ws, family);
            if (family.empty())
                return std::nullopt;
            answer.family = QString::fromStdString(family);
            answer.pixelSize = pixels;
            haveFont = true;
        } else if (tag == "tight") {
            std::string name;
            if (!(fields >> name))
                return std::nullopt;
            answer.tightest.push_back(name);
        } else if (tag == "file") {
            // file <state> <path>, the state being "mtime size" or "-".
            std::string first, state, filePath;
            // For "file 12.5 340 /a b" the state becomes "12.5 340" and the path "/a b". A missing
            // file has only "-" before its path, so no size is read.
            if (!(fields >> first))
                return std::nullopt;
            state = first;
            if (first != "-") {
                std::string size;
                if (!(fields >> size))
                    return std::nullopt;
                state += ' ' + size;
            }
            std::getline(fields >> std::ws, filePath);
            // One file that was changed, created or removed since the cache was written voids the
            // whole answer.
            if (filePath.empty() || FileState(filePath) != state)
                return std::nullopt;
        } else {
            // Unknown tags and blank lines void the cache too, so a new kind of line must be
            // taught to this loop when WriteCache gains it.
            return std::nullopt;
        }
    }
    if (!haveFont)
        return std::nullopt;
    return answer;
}

bool WriteCache(const std::string &path, const std::string &fingerprint, const Answer &answer,
                const std::vector<std::string> &files)
{
    const QString qpath = QString::fromStdString(path);
    if (!QDir().mkpath(QFileInfo(qpath).absolutePath()))
        return false;
    std::ostringstream out;
    // These two lines must come first and in this order; ReadCache takes the rest by tag in any
    // order.
    out << CacheMagic << '\n' << "key " << fingerprint << '\n';
    out << "font " << answer.pixelSize << ' ' << answer.family.toStdString() << '\n';
    for (const std::string &name : answer.tightest)
        out << "tight " << name << '\n';
    for (const std::string &f : files)
        if (f.find('\n') == std::string::npos && !f.empty())
            out << "file " << FileState(f) << ' ' << f << '\n';
    QSaveFile save(qpath);
    if (!save.open(QIODevice::WriteOnly))
        return false;
    const std::string text = out.str();
    save.write(text.data(), static_cast<qint64>(text.size()));
    // QSaveFile replaces the old cache only here, so a reader finds the old file or the complete
    // new one. An earlier write error makes commit return false.
    return save.commit();
}

} // namespace windowfont
