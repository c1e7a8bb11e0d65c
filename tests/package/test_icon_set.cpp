// The hicolor icon set is the program's one picture at every size a desktop asks for: the
// sizes that are whole multiples of 32 repeat each XPM pixel exactly, the others have the size
// their folder names, and the SVG draws the XPM's pixels at 32 x 32.
#include "child_process.h"
#include "xpm_pixels.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

const std::string Id = "org.example.Hostlens";
const std::string Theme = HOSTLENS_ICON_THEME_DIR; // .../icons/hicolor

std::vector<std::uint32_t> Xpm()
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels = icons::XpmPixels(HOSTLENS_ICON_XPM, width, height);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    return pixels;
}

// How many of the image's pixels differ from the XPM's pixel under them.
int PixelsUnlikeTheXpm(const QImage &loaded, const std::vector<std::uint32_t> &xpm)
{
    const QImage image = loaded.convertToFormat(QImage::Format_ARGB32);
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t want =
                xpm[static_cast<size_t>(y * 32 / image.height() * 32 + x * 32 / image.width())];
            const QRgb got = image.pixel(x, y);
            // a transparent pixel's colour channels mean nothing
            if (qAlpha(got) == 0 ? want >> 24 != 0 : got != want)
                ++wrong;
        }
    return wrong;
}

TEST(IconSet, EveryPngHasItsFoldersSizeAndTheWholeMultiplesOf32AreTheXpmPixelForPixel)
{
    const std::vector<std::uint32_t> xpm = Xpm();
    ASSERT_EQ(xpm.size(), 32u * 32u);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const std::string dim = std::to_string(size) + "x" + std::to_string(size);
        const std::string path = Theme + "/" + dim + "/apps/" + Id + ".png";
        QImage image;
        ASSERT_TRUE(image.load(QString::fromStdString(path), "PNG")) << "cannot read " << path;
        EXPECT_EQ(image.width(), size);
        EXPECT_EQ(image.height(), size);
        EXPECT_TRUE(image.hasAlphaChannel()) << "the corners are transparent";
        if (size % 32 == 0) {
            EXPECT_EQ(PixelsUnlikeTheXpm(image, xpm), 0) << path;
        }
    }
}

TEST(IconSet, TheSvgDrawsTheXpmPixels)
{
    const std::string svg = Theme + "/scalable/apps/" + Id + ".svg";
    ASSERT_TRUE(std::filesystem::exists(svg));
    const std::string png = std::string(HOSTLENS_TEST_OUTPUT) + "/icon-from-svg.png";
    const proc::Output r = proc::Run({"rsvg-convert", "-w", "32", "-h", "32", "-o", png, svg});
    ASSERT_EQ(r.exitCode, 0) << "rsvg-convert (librsvg2-bin) could not draw " << svg << r.out;
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG"));
    ASSERT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(PixelsUnlikeTheXpm(image, Xpm()), 0);
}

} // namespace
