// The layout model's rules that every toolkit's windows share: what a control keeps of its size
// for itself, when a design text fits, how far a window grows for its font, and the window's
// facts as text.
#include "form_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{

using namespace layout;

// A font of fixed-width characters: 6 pixels a character, lines 13 high, words wrapped greedily.
class FixedMeasure : public TextMeasure
{
public:
    int lineWidth(std::string_view text) const override { return 6 * int(text.size()); }
    int lineHeight() const override { return 13; }
    Size wrapped(std::string_view text, int widthPx) const override
    {
        int lines = 1, line = 0, widest = 0;
        for (size_t start = 0; start <= text.size();) {
            size_t end = text.find(' ', start);
            if (end == std::string_view::npos)
                end = text.size();
            const int word = lineWidth(text.substr(start, end - start));
            const int joined = line == 0 ? word : line + 6 + word;
            if (line > 0 && joined > widthPx) {
                ++lines;
                line = word;
            } else {
                line = joined;
            }
            widest = std::max(widest, line);
            start = end + 1;
        }
        return {widest, lines * 13};
    }
    int fieldMargin() const override { return 3; }
};

Control Row(Kind kind, const char *text, Look look = Look::Caption, Align align = Align::Left)
{
    return {.kind = kind, .text = text, .align = align, .look = look};
}

TEST(TextFit, EachKindKeepsItsFrameBorderAndMarginAndTheTextTakesTheRest)
{
    struct Case {
        const char *what;
        Control row;
        int widthPx, heightPx;
        bool fits;
    };
    const FixedMeasure measure;
    const Case cases[] = {
        // "Total memory:": 78 pixels, a caption keeps nothing.
        {"caption, exactly", Row(Kind::Label, "Total memory:"), 78, 13, true},
        {"caption, a pixel narrow", Row(Kind::Label, "Total memory:"), 77, 13, false},
        {"caption, a pixel low", Row(Kind::Label, "Total memory:"), 78, 12, false},
        // A button's frame takes 8 across and 2 down; its access key's mark takes nothing.
        {"button", Row(Kind::Button, "&More"), 32, 15, true},
        {"button, narrow", Row(Kind::Button, "&More"), 31, 15, false},
        {"button, low", Row(Kind::Button, "&More"), 32, 14, false},
        {"button, a drawn ampersand", Row(Kind::Button, "A&&B"), 26, 15, true},
        // A group box's title indent takes 16 across; its title stands on its border.
        {"group box", Row(Kind::Frame, "Display"), 58, 0, true},
        {"group box, narrow", Row(Kind::Frame, "Display"), 57, 400, false},
        // A text box's border and inner margin take 6 across.
        {"text box", Row(Kind::TextBox, "C"), 12, 13, true},
        {"text box, narrow", Row(Kind::TextBox, "C"), 11, 13, false},
        // A value field's border takes 2 across, and half an "x" on its text's side.
        {"value field", Row(Kind::Label, "Date", Look::ValueField), 29, 13, true},
        {"value field, narrow", Row(Kind::Label, "Date", Look::ValueField), 28, 13, false},
        {"value field, right", Row(Kind::Label, "Date", Look::ValueField, Align::Right), 29, 13,
         true},
        {"value field, centred", Row(Kind::Label, "Date", Look::ValueField, Align::Centre), 26,
         13, true},
        {"value field, centred, narrow",
         Row(Kind::Label, "Date", Look::ValueField, Align::Centre), 25, 13, false},
        {"no text", Row(Kind::Button, ""), 0, 0, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextFits(c.row, c.widthPx, c.heightPx, measure), c.fits) << c.what;

    // A text that wraps fits where its lines do: "aa bb cc" in 30 pixels is two lines.
    Control paragraph = Row(Kind::Label, "aa bb cc", Look::Text);
    paragraph.wordWrap = true;
    EXPECT_TRUE(TextFits(paragraph, 30, 26, measure));
    EXPECT_FALSE(TextFits(paragraph, 30, 25, measure));
    EXPECT_FALSE(TextFits(paragraph, 11, 400, measure)) << "a word wider than the label";
    EXPECT_FALSE(TextFits(Row(Kind::Label, "aa bb cc"), 30, 400, measure)) << "one line only";
}

TEST(TextFit, AWindowGrowsByOneFactorAcrossAndOneDownUntilEveryTextFits)
{
    // At 15 twips to the pixel: a caption 60 x 13 pixels, a button 40 x 15, a paragraph 30 x 26.
    std::array controls{
        Control{.kind = Kind::Label, .text = "Ten chars.", .twips = {0, 0, 900, 195}},
        Control{.kind = Kind::Button, .text = "OK", .twips = {0, 300, 600, 225}},
        Control{.kind = Kind::Label,
                .text = "aa bb cc dd",
                .twips = {0, 600, 450, 390},
                .look = Look::Text,
                .wordWrap = true},
    };
    const Form form{.clientWidthTwips = 1000, .clientHeightTwips = 1000, .controls = controls};
    const FixedMeasure measure;
    // Everything fits at the design's size: no growth.
    Growth growth = GrowthToFit(form, measure);
    EXPECT_DOUBLE_EQ(growth.across, 1.0);
    EXPECT_DOUBLE_EQ(growth.down, 1.0);
    EXPECT_TRUE(TextsFit(form, 1.0, measure));

    // "Eleven char" needs 66 pixels of the caption's 60; the paragraph, 33 wide then, takes two
    // lines (26 of its 26 pixels) and the button's 15 still do.
    controls[0].text = "Eleven char";
    EXPECT_FALSE(TextsFit(form, 1.0, measure));
    growth = GrowthToFit(form, measure);
    EXPECT_DOUBLE_EQ(growth.across, 1.1);
    EXPECT_DOUBLE_EQ(growth.down, 1.0);
    EXPECT_EQ(PixelRect(controls[0].twips, growth.across, growth.down).width, 66);

    // A paragraph too narrow for its words in two lines grows the window down.
    controls[2].text = "aaaa bbbb cc";
    growth = GrowthToFit(form, measure);
    EXPECT_DOUBLE_EQ(growth.down, 1.5) << "three lines, 39 pixels of 26";
    EXPECT_TRUE(TextsFit(form, 1.5, measure));
}

TEST(FormLayout, CaptionsNameTheirControlsAndTheFactsAreOneALine)
{
    const std::array controls{
        Control{.kind = Kind::Label, .name = "lblA", .look = Look::ValueField},
        Control{.kind = Kind::Label, .name = "Label1", .text = "First:", .buddy = "lblA"},
        Control{.kind = Kind::Label, .name = "lblDate", .text = "Date", .look = Look::ValueField},
        Control{.kind = Kind::Label, .name = "Label2", .text = "Press a key."},
        Control{.kind = Kind::Button, .name = "cmdGo", .text = "Go"},
        Control{.kind = Kind::TextBox, .name = "txtB", .text = "C"},
        Control{.kind = Kind::Label, .name = "Label3", .text = "Box:", .buddy = "txtB"},
        Control{.kind = Kind::ComboBox, .name = "cmbC"},
        Control{.kind = Kind::Label, .name = "Label4", .text = "List:", .buddy = "cmbC"},
    };
    const Form form{.controls = controls};
    ASSERT_NE(CaptionOf(form, "txtB"), nullptr);
    EXPECT_STREQ(CaptionOf(form, "txtB")->name, "Label3");
    EXPECT_EQ(CaptionOf(form, "lblDate"), nullptr);
    EXPECT_EQ(CaptionOf(form, "Label1"), nullptr);
    const std::string facts = FactsText(form, [](const Control &c) { return std::string(c.name); });
    EXPECT_EQ(facts, "First: lblA\nDate: lblDate\nBox: txtB\nList: cmbC\n");
}

} // namespace
