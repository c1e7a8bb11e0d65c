// The window font's search and its cache: the cached answer is the searched one, and any change
// to what the answer depends on sends the program back to the search.
#include "window_font.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace
{

using windowfont::Answer;

void WriteText(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string ReadText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct WindowFontCache : ::testing::Test {
    QTemporaryDir dir;
    std::string cache() const
    {
        return dir.filePath(QStringLiteral("cache/window-font")).toStdString();
    }
    std::string file(const char *name) const
    {
        return dir.filePath(QLatin1String(name)).toStdString();
    }
};

TEST_F(WindowFontCache, TheProgramsFontIsTheSearchedOneWhetherCachedOrNot)
{
    const QFont searched = SearchWindowFont();
    const QFont first = WindowFont(cache()); // searches and writes the cache
    ASSERT_TRUE(QFile::exists(QString::fromStdString(cache())));
    const QFont second = WindowFont(cache()); // from the cache
    for (const QFont &f : {first, second}) {
        EXPECT_EQ(f.family(), searched.family());
        EXPECT_EQ(f.pixelSize(), searched.pixelSize());
    }
    const auto cached = windowfont::ReadCache(cache(), windowfont::Fingerprint());
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->family, searched.family());
    EXPECT_EQ(cached->pixelSize, searched.pixelSize());
    EXPECT_FALSE(cached->tightest.empty());
}

TEST_F(WindowFontCache, ACachedAnswerIsUsedOnlyWhileItsTightestTextsStillFit)
{
    const QFont searched = SearchWindowFont();
    const std::string fp = windowfont::Fingerprint();
    // One size smaller than the search's answer also fits: the cache is believed.
    ASSERT_TRUE(windowfont::WriteCache(
        cache(), fp, {searched.family(), searched.pixelSize() - 1, {"Label10", "cmdUndo"}}, {}));
    EXPECT_EQ(WindowFont(cache()).pixelSize(), searched.pixelSize() - 1);
    // A size at which those texts are cut is not: the search runs and its answer replaces it.
    ASSERT_TRUE(windowfont::WriteCache(cache(), fp, {searched.family(), 30, {"Label10"}}, {}));
    EXPECT_EQ(WindowFont(cache()).pixelSize(), searched.pixelSize());
    EXPECT_EQ(windowfont::ReadCache(cache(), fp)->pixelSize, searched.pixelSize());
}

TEST_F(WindowFontCache, AnyChangeToARecordedFileOrTheFingerprintDropsTheAnswer)
{
    const std::string conf = file("fonts.conf");
    const std::string later = file("later.conf"); // missing when the answer was written
    WriteText(conf, "<fontconfig/>\n");
    const Answer answer{QStringLiteral("DejaVu Sans Condensed"), 10, {"Label10"}};
    const auto writeAgain = [&] {
        std::remove(later.c_str());
        ASSERT_TRUE(windowfont::WriteCache(cache(), "key one", answer, {conf, later}));
        ASSERT_EQ(windowfont::ReadCache(cache(), "key one"), answer);
    };

    writeAgain();
    EXPECT_FALSE(windowfont::ReadCache(cache(), "key two")) << "another fingerprint";

    WriteText(conf, "<fontconfig><dir>/elsewhere</dir></fontconfig>\n");
    EXPECT_FALSE(windowfont::ReadCache(cache(), "key one")) << "a configuration edited";

    writeAgain();
    WriteText(later, "<fontconfig/>\n");
    EXPECT_FALSE(windowfont::ReadCache(cache(), "key one")) << "a configuration added";

    writeAgain();
    std::remove(conf.c_str());
    EXPECT_FALSE(windowfont::ReadCache(cache(), "key one")) << "a configuration removed";
}

TEST_F(WindowFontCache, ADamagedOrForeignCacheFileIsNoAnswer)
{
    const std::string good = "hostlens-window-font 1\nkey k\nfont 10 DejaVu Sans\ntight Label10\n";
    ASSERT_TRUE(
        windowfont::WriteCache(cache(), "k", {QStringLiteral("DejaVu Sans"), 10, {"Label10"}}, {}));
    ASSERT_EQ(ReadText(cache()), good);
    const std::string damaged[] = {
        "",
        "hostlens-window-font 2\nkey k\nfont 10 DejaVu Sans\n",
        "hostlens-window-font 1\nkey k\n",                                // no font
        "hostlens-window-font 1\nkey k\nfont x DejaVu Sans\n",            // no size
        "hostlens-window-font 1\nkey k\nfont 0 DejaVu Sans\n",            // no sensible size
        "hostlens-window-font 1\nkey k\nfont 10\n",                       // no family
        "hostlens-window-font 1\nkey k\nfont 10 DejaVu Sans\nfile 1 2\n", // no path
        "hostlens-window-font 1\nkey k\nfont 10 DejaVu Sans\nwhat is this\n",
        "hostlens-window-font 1\nkey k\nfont 10 DejaVu Sans\n" + std::string(70000, 'x'),
        std::string("\0\xff\xfe garbage", 12),
    };
    for (const std::string &text : damaged) {
        SCOPED_TRACE(text.substr(0, 60));
        WriteText(cache(), text);
        EXPECT_FALSE(windowfont::ReadCache(cache(), "k"));
    }
    EXPECT_FALSE(windowfont::ReadCache(file("none/at/all"), "k"));
    // A damaged cache only costs a search.
    WriteText(cache(), "hostlens-window-font 1\nkey " + windowfont::Fingerprint() + "\nfont 10\n");
    EXPECT_EQ(WindowFont(cache()).pixelSize(), SearchWindowFont().pixelSize());
}

TEST(WindowFontFiles, FontconfigNamesItsConfigurationAndTheFontOfEachFamily)
{
    SearchWindowFont(); // fontconfig is set up by then, as when the program writes its cache
    const std::vector<std::string> files =
        windowfont::FontconfigFiles({QStringLiteral("DejaVu Sans Condensed")});
    auto has = [&](const std::string &part) {
        return std::any_of(files.begin(), files.end(),
                           [&](const std::string &f) { return f.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(has("fonts.conf")) << "the main configuration";
    EXPECT_TRUE(has("/fonts")) << "a font directory";
    EXPECT_TRUE(has("DejaVuSansCondensed")) << "the family's font file";
}

} // namespace
