// A value field on its own: the colours it takes from the palette, also after a theme change,
// and what Qt's accessibility interface says about it.
#include "value_field_qt.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// Restores the application palette a test changed.
struct PaletteGuard {
    QPalette saved = QApplication::palette();
    ~PaletteGuard()
    {
        QApplication::setPalette(saved);
        QApplication::processEvents();
    }
};

// Counts the pixels of `image` within a small distance of `colour`.
int PixelsNear(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                40)
                ++n;
        }
    return n;
}

TEST(ValueField, AThemeChangedWhileTheProgramRunsReachesAFieldBuiltBefore)
{
    PaletteGuard guard;
    QWidget window;
    auto *field = new ValueField(&window);
    field->setText(QStringLiteral("24680656"));
    field->setGeometry(4, 4, 90, 20);
    window.resize(100, 30);

    QPalette dark = QApplication::palette();
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
    dark.setColor(QPalette::Base, QColor(20, 20, 60));
    dark.setColor(QPalette::Text, QColor(250, 240, 120));
    QApplication::setPalette(dark);
    QApplication::processEvents(); // the change reaches existing widgets as an event

    EXPECT_EQ(field->palette().color(field->backgroundRole()), QColor(20, 20, 60));
    EXPECT_EQ(field->palette().color(field->foregroundRole()), QColor(250, 240, 120));
    // Drawn in the new colours: a dark field with light text, not the old light background.
    const QImage shown = field->grab().toImage();
    EXPECT_GT(PixelsNear(shown, QColor(20, 20, 60)), shown.width() * shown.height() / 2);
    EXPECT_GT(PixelsNear(shown, QColor(250, 240, 120)), 10)
        << "the figure is not in the text colour";

    // The same holds for a figure cut short, which the field draws itself.
    field->setText(QStringLiteral("137438953472137438953472"));
    ASSERT_TRUE(field->isTextCut());
    const QImage cut = field->grab().toImage();
    EXPECT_GT(PixelsNear(cut, QColor(250, 240, 120)), 10);
    // Elided: it ends in the ellipsis, so it is not the label's clipped drawing of it.
    QLabel plain(field->text());
    plain.setFrameStyle(field->frameStyle());
    plain.setAutoFillBackground(true);
    plain.setBackgroundRole(QPalette::Base);
    plain.setForegroundRole(QPalette::Text);
    plain.setAlignment(field->alignment());
    plain.resize(field->size());
    EXPECT_NE(cut, plain.grab().toImage());
}

// A field draws its own text in Qt's two styles; it must look just as the label it replaces
// would, wherever the text fits.
TEST(ValueField, DrawsAFigureThatFitsAsAPlainLabelWould)
{
    struct Case {
        Qt::Alignment align;
        QString text;
    };
    const Case cases[] = {
        {Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("24680656")},
        {Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("73,901.08 MB")},
        {Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Hard Disk")},
        {Qt::AlignLeft | Qt::AlignTop, QStringLiteral("a\tb & c")},
        {Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd 12")},
        {Qt::AlignRight | Qt::AlignBottom, QString()},
    };
    // Qt's two styles, which the field draws itself in, and a style of the desktop's own, which
    // it leaves the drawing to the label in.
    std::vector<std::pair<std::string, std::unique_ptr<QStyle>>> styles;
    styles.emplace_back("Fusion", QStyleFactory::create(QStringLiteral("Fusion")));
    styles.emplace_back("Windows", QStyleFactory::create(QStringLiteral("Windows")));
    styles.emplace_back("another", new QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    for (const auto &[styleName, style] : styles) {
        ASSERT_NE(style, nullptr) << styleName;
        for (const Case &c : cases) {
            SCOPED_TRACE(styleName + " '" + c.text.toStdString() + "'");
            QWidget window;
            auto *field = new ValueField(&window);
            auto *label = new QLabel(&window);
            label->setFrameStyle(QFrame::Box | QFrame::Plain);
            label->setAutoFillBackground(true);
            label->setBackgroundRole(QPalette::Base);
            label->setForegroundRole(QPalette::Text);
            for (QLabel *l : {static_cast<QLabel *>(field), label}) {
                l->setStyle(style.get());
                l->setTextFormat(Qt::PlainText);
                l->setAlignment(c.align);
                l->setText(c.text);
                l->resize(120, 24);
            }
            ASSERT_FALSE(field->isTextCut());
            EXPECT_EQ(field->grab().toImage(), label->grab().toImage());
        }
    }
}

TEST(ValueField, IsNamedByItsCaptionAndReadsAsItsFigure)
{
    QWidget window;
    auto *caption = new QLabel(QStringLiteral("Total memory:"), &window);
    auto *field = new ValueField(&window);
    caption->setBuddy(field);
    field->setText(QStringLiteral("24680656"));

    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Total memory:"));
    EXPECT_TRUE(a->state().readOnly);
    ASSERT_NE(a->textInterface(), nullptr);
    EXPECT_EQ(a->textInterface()->text(0, a->textInterface()->characterCount()),
              QStringLiteral("24680656"));

    const auto labels = a->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->object(), caption);

    // A new figure is what the text interface reads next.
    field->setText(QStringLiteral("-500"));
    EXPECT_EQ(a->textInterface()->text(0, -1), QStringLiteral("-500"));
}

TEST(ValueField, WithoutACaptionItsAccessibleNameOrItsTextNamesIt)
{
    QWidget window;
    auto *date = new ValueField(&window);
    date->setAccessibleName(QStringLiteral("Date"));
    date->setText(QStringLiteral("12/22/2026"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(date)->text(QAccessible::Name),
              QStringLiteral("Date"));

    auto *plain = new ValueField(&window);
    plain->setText(QStringLiteral("Hard Disk"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(plain)->text(QAccessible::Name),
              QStringLiteral("Hard Disk"));

    // In a group box the caption beside the field still names it, not the box's title.
    auto *box = new QGroupBox(QStringLiteral("Disk information"), &window);
    auto *type = new QLabel(QStringLiteral("Type:"), box);
    auto *drive = new ValueField(box);
    type->setBuddy(drive);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(drive)->text(QAccessible::Name),
              QStringLiteral("Type:"));
}

} // namespace
