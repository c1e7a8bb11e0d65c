// The hicolor icon set as the build draws it: every size a desktop asks for, each PNG of its
// folder's size and drawn by rsvg-convert from its SVG (16 to 32 pixels from drawings of their
// own, whose pixels are each wholly opaque or wholly clear; the rest from the drawing for any
// size); and the program's own window icon, 32 x 32 in at most 16 colours.
#include "child_process.h"
#include "xpm_pixels.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

namespace
{

const std::string Id = HOSTLENS_APP_ID;
const std::string Theme = HOSTLENS_ICON_THEME; // the build's .../icons/hicolor
const std::string Drawings = HOSTLENS_ICON_SOURCES;

std::vector<int> Sizes(const char *list)
{
    std::vector<int> sizes;
    std::istringstream in(list);
    for (std::string s; std::getline(in, s, ',');)
        sizes.push_back(std::stoi(s));
    return sizes;
}

QImage Load(const std::string &path)
{
    QImage image;
    image.load(QString::fromStdString(path), "PNG");
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Pixels that differ (a clear pixel's colour channels mean nothing).
int Differences(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAlpha(p) == 0 && qAlpha(q) == 0)
                continue;
            if (p != q)
                ++n;
        }
    return n;
}

TEST(IconSet, EverySizeIsThereDrawnFromItsSvg)
{
    const std::vector<int> grid = Sizes(HOSTLENS_PIXEL_GRID_ICON_SIZES);
    const std::vector<int> sizes = Sizes(HOSTLENS_ICON_SIZES);
    for (int want : {16, 22, 24, 32, 48, 64, 128, 256})
        EXPECT_NE(std::find(sizes.begin(), sizes.end(), want), sizes.end()) << want;
    for (int size : sizes) {
        SCOPED_TRACE(size);
        const bool onTheGrid = std::find(grid.begin(), grid.end(), size) != grid.end();
        const std::string dim = std::to_string(size) + "x" + std::to_string(size);
        const std::string png = Theme + "/" + dim + "/apps/" + Id + ".png";
        const std::string svg =
            Drawings + (onTheGrid ? "/hostlens-" + std::to_string(size) + ".svg" : "/hostlens.svg");
        const QImage built = Load(png);
        ASSERT_FALSE(built.isNull()) << "cannot read " << png;
        EXPECT_EQ(built.size(), QSize(size, size));
        EXPECT_TRUE(built.hasAlphaChannel());

        const std::string drawn = std::string(HOSTLENS_TEST_OUTPUT) + "/icon-" + dim + ".png";
        const std::string n = std::to_string(size);
        const proc::Output r = proc::Run({"rsvg-convert", "-w", n, "-h", n, "-o", drawn, svg});
        ASSERT_EQ(r.exitCode, 0) << "rsvg-convert (librsvg2-bin) could not draw " << svg;
        EXPECT_EQ(Differences(built, Load(drawn)), 0) << png << " is not " << svg << " drawn";

        // Every edge of a small drawing lies on the pixel grid: no pixel is partly clear.
        if (onTheGrid) {
            int partial = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    partial += qAlpha(built.pixel(x, y)) % 255 != 0;
            EXPECT_EQ(partial, 0) << "pixels neither opaque nor clear";
        } else {
            // Drawn for any size: smooth, not a small picture blown up.
            std::set<QRgb> colours;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    colours.insert(built.pixel(x, y));
            EXPECT_GT(colours.size(), static_cast<size_t>(size)) << "too few colours";
        }
    }
    EXPECT_TRUE(std::filesystem::exists(Theme + "/scalable/apps/" + Id + ".svg"));
}

TEST(IconSet, TheWindowIconIs32By32InAtMost16Colours)
{
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = icons::XpmPixels(HOSTLENS_ICON_XPM, width, height);
    ASSERT_EQ(pixels.size(), 32u * 32u) << "cannot read " << HOSTLENS_ICON_XPM;
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    const std::set<std::uint32_t> colours(pixels.begin(), pixels.end());
    EXPECT_LE(colours.size(), 16u); // a clear pixel counts as one
    EXPECT_EQ(pixels.front() >> 24, 0u) << "the corners are clear";
}

} // namespace
