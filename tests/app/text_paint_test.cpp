#include <gtest/gtest.h>

#include <QColor>

#include <cmath>
#include <string>

#include "app/export/snapshot.h"
#include "app/paint/glyphs.h"
#include "app/paint/painter.h"
#include "app/paint/scene.h"
#include "app/paint/text.h"
#include "app/text/text_system.h"
#include "paint_fixture.h"

namespace olvik::paint {
namespace {

using design_core::Color;
using design_core::PlacedGlyph;
using design_core::Shared;
using design_core::TextBox;
using design_core::TextLayout;
using design_core::TextLine;
using design_core::TextStyle;

// A one-paragraph text box of `text`, one glyph per byte 10 units apart (font 1, glyph = the byte), on one
// line of `line_width` at baseline 12 in a box of `box_width`.
TextBox text_box(const std::string& text, TextStyle style, float box_width = 200, float line_width = -1) {
    design_core::ShapedParagraph shaped;
    for (std::size_t i = 0; i < text.size(); ++i) {
        shaped.glyphs.push_back(PlacedGlyph{i, 1, std::uint32_t(static_cast<unsigned char>(text[i])), 10.0f * float(i), 0});
    }
    const float width = 10.0f * float(text.size());
    shaped.positions = design_core::cluster_positions(shaped.glyphs, text.size(), width);
    TextLayout layout;
    layout.paragraphs = {{0, text.size()}};
    layout.shaped = {Shared<design_core::ShapedParagraph>::make(std::move(shaped))};
    layout.lines = {TextLine{0, text.size(), 0, line_width < 0 ? width : line_width, 0, 16, 12, 0}};
    layout.width = width;
    layout.height = 16;
    TextBox box;
    box.text = Shared<std::string>::make(text);
    box.style = Shared<TextStyle>::make(std::move(style));
    box.layout = Shared<TextLayout>::make(std::move(layout));
    box.inline_boxes = Shared<std::vector<design_core::InlineBox>>::make();
    box.width = box_width;
    return box;
}

TextStyle style(Color color = {0, 0, 0, 1}, float size = 16) {
    TextStyle s;
    s.color = color;
    s.font_size = size;
    return s;
}

// A painter over an empty document, for painting text boxes made by hand.
struct TextPainter {
    design_core::Document document;
    design_core::LayoutEngine layout{"sans-serif"};
    RecordingScene scene;
    Painter painter{document, layout, scene};

    explicit TextPainter(float zoom = 1, float device_scale = 1) {
        painter.zoom = zoom;
        painter.device_scale = device_scale;
        painter.viewport = Rect{-1e6, -1e6, 2e6, 2e6};
    }
    std::vector<RecordingScene::Glyph> glyphs() const { return scene.all<RecordingScene::Glyph>(); }
    std::vector<RecordingScene::MaskedQuad> quads() const { return scene.all<RecordingScene::MaskedQuad>(); }
};

TEST(TextPaint, TextTooSmallToReadIsOneFaintBarPerLine) {
    // 12 px at zoom 0.2 on a scale-1 window is 2.4 device pixels per em.
    TextPainter p(0.2f);
    p.painter.paint_text(text_box("Hello", style({0.2f, 0.4f, 0.6f, 0.5f}, 12)), std::nullopt, 1);
    ASSERT_EQ(p.quads().size(), 1u);
    EXPECT_TRUE(p.glyphs().empty());
    const Quad bar = p.quads()[0].quad;
    EXPECT_NEAR(bar.bounds.h, 6.6f * 0.2f, 1e-5);                    // 0.55 em
    EXPECT_NEAR(bar.bounds.y, (12 - 0.6f * 12) * 0.2f, 1e-5);        // from 0.6 em above the baseline
    EXPECT_NEAR(bar.background.a, 0.5f * 0.28f, 1e-6);
    // At a readable size the glyphs come back.
    TextPainter readable(0.25f);
    readable.painter.paint_text(text_box("Hello", style({0, 0, 0, 1}, 12)), std::nullopt, 1);
    EXPECT_EQ(readable.glyphs().size(), 5u);
    EXPECT_TRUE(readable.quads().empty());
}

TEST(TextPaint, LinesAlignInTheBoxByDirection) {
    using design_core::TextAlign;
    struct Case {
        TextAlign::Value align;
        bool rtl;
        float offset;
    };
    // A 40-unit line in a 100-unit box leaves 60 free.
    for (const Case& c : {Case{TextAlign::Left, false, 0}, Case{TextAlign::Right, false, 60},
                          Case{TextAlign::Center, false, 30}, Case{TextAlign::Justify, true, 0},
                          Case{TextAlign::Start, false, 0}, Case{TextAlign::Start, true, 60},
                          Case{TextAlign::End, false, 60}, Case{TextAlign::End, true, 0}}) {
        TextStyle s = style();
        s.text_align = c.align;
        auto extras = *s.extras;
        extras.rtl = c.rtl;
        s.extras = Shared<design_core::TextExtras>::make(extras);
        TextBox box = text_box("abcd", s, 100);
        EXPECT_FLOAT_EQ(align_offset(box, box.layout->lines[0]), c.offset) << int(c.align) << " rtl " << c.rtl;
        TextPainter p;
        p.painter.paint_text(box, std::nullopt, 1);
        ASSERT_FALSE(p.glyphs().empty());
        EXPECT_FLOAT_EQ(p.glyphs()[0].origin.x, c.offset);
    }
}

TEST(TextPaint, SharpShadowsPaintLastFirstUnderTheTextAndBlurredOnesAreLeftToEffects) {
    auto with_shadows = [](std::vector<design_core::Shadow> shadows) {
        TextStyle s = style({0, 0, 0, 1});
        auto extras = *s.extras;
        extras.text_shadows = std::move(shadows);
        s.extras = Shared<design_core::TextExtras>::make(extras);
        return s;
    };
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    TextPainter sharp;
    sharp.painter.paint_text(text_box("ab", with_shadows({{red, 1, 1, 0}, {blue, 3, 3, 0}})), std::nullopt, 1);
    auto glyphs = sharp.glyphs();
    ASSERT_EQ(glyphs.size(), 6u);
    EXPECT_EQ(glyphs[0].color, hsla(blue, 1));
    EXPECT_FLOAT_EQ(glyphs[0].origin.x, 3);
    EXPECT_FLOAT_EQ(glyphs[0].origin.y, 15);
    EXPECT_EQ(glyphs[2].color, hsla(red, 1));
    EXPECT_EQ(glyphs[4].color, hsla({0, 0, 0, 1}, 1));
    EXPECT_FLOAT_EQ(glyphs[4].origin.y, 12);
    // One blurred shadow among them: no copies here at all.
    TextPainter blurred;
    blurred.painter.paint_text(text_box("ab", with_shadows({{red, 1, 1, 0}, {blue, 3, 3, 2}})), std::nullopt, 1);
    EXPECT_EQ(blurred.glyphs().size(), 2u);
    // A shadow without a colour takes the text's.
    TextPainter plain;
    plain.painter.paint_text(text_box("a", with_shadows({{std::nullopt, 2, 0, 0}})), std::nullopt, 1);
    ASSERT_EQ(plain.glyphs().size(), 2u);
    EXPECT_EQ(plain.glyphs()[0].color, plain.glyphs()[1].color);
}

TEST(TextPaint, TransparentTextStillDrawsItsEmoji) {
    TextBox box = text_box("a:)", style({0, 0, 0, 0}));
    auto& glyphs = box.layout.make_mut().shaped[0].make_mut().glyphs;
    glyphs[1].emoji = true;
    TextPainter p;
    p.painter.paint_text(box, std::nullopt, 0.5f);
    EXPECT_TRUE(p.glyphs().empty());
    auto emoji = p.scene.all<RecordingScene::Emoji>();
    ASSERT_EQ(emoji.size(), 1u);
    EXPECT_EQ(emoji[0].glyph, std::uint32_t(':'));
    EXPECT_FLOAT_EQ(emoji[0].opacity, 0.5f);
}

TEST(TextPaint, DecorationShapes) {
    using design_core::DecorationStyle;
    // A wavy line 3 units long at thickness 3 (one sixth of its 18-unit wave), and a half-unit one at
    // thickness 1, still have two segments: two triangles each.
    DecorationShape wavy = decoration_shape(DecorationStyle::Wavy, 0, 3, 10, 3, 0, -1e6f, 1e6f);
    EXPECT_EQ(wavy.triangles.size(), 2u * 2 * 3);
    EXPECT_TRUE(wavy.bars.empty());
    EXPECT_EQ(decoration_shape(DecorationStyle::Wavy, 0, 0.5f, 10, 1, 0, -1e6f, 1e6f).triangles.size(), 2u * 2 * 3);
    // Its centre line lies one amplitude below the line's top, the band a stroke wide across it.
    EXPECT_NEAR((wavy.triangles[0].y + wavy.triangles[1].y) / 2, 13, 1e-4);
    EXPECT_NEAR(std::hypot(wavy.triangles[0].x - wavy.triangles[1].x, wavy.triangles[0].y - wavy.triangles[1].y), 3, 1e-4);
    // 12 segments a wavelength: 6 for a 6-unit wave over 3 units.
    EXPECT_EQ(decoration_shape(DecorationStyle::Wavy, 0, 3, 10, 1, 0, -1e6f, 1e6f).triangles.size(), 6u * 2 * 3);
    struct Case {
        DecorationStyle style;
        std::vector<Rect> bars;
    };
    // t = 1: dots 1 wide every 2; dashes 3 wide, their gaps of 2 fitted to 1 so that 11 units end on a dash.
    for (const Case& c : {Case{DecorationStyle::Solid, {{0, 10, 11, 1}}},
                          Case{DecorationStyle::Double, {{0, 10, 11, 1}, {0, 12, 11, 1}}},
                          Case{DecorationStyle::Dotted, {{0, 10, 1, 1}, {2, 10, 1, 1}, {4, 10, 1, 1}, {6, 10, 1, 1},
                                                         {8, 10, 1, 1}, {10, 10, 1, 1}}},
                          Case{DecorationStyle::Dashed, {{0, 10, 3, 1}, {4, 10, 3, 1}, {8, 10, 3, 1}}}}) {
        DecorationShape shape = decoration_shape(c.style, 0, 11, 10, 1, 2, -1e6f, 1e6f);
        ASSERT_EQ(shape.bars.size(), c.bars.size()) << int(c.style);
        for (std::size_t i = 0; i < c.bars.size(); ++i) EXPECT_EQ(shape.bars[i].rect, c.bars[i]) << int(c.style) << " " << i;
    }
    // A dotted line a million units long makes only the dots that can be seen.
    DecorationShape long_line = decoration_shape(DecorationStyle::Dotted, 0, 1e6f, 0, 1, 0, 500, 520);
    EXPECT_LE(long_line.bars.size(), 12u);
    EXPECT_TRUE(decoration_shape(DecorationStyle::Solid, 5, 5, 0, 1, 0, -1e6f, 1e6f).bars.empty());
}

TEST(TextPaint, UnderlineOffsetAndThickness) {
    struct Case {
        std::optional<float> offset;
        std::optional<float> thickness;
        float y;
        float h;
    };
    // Baseline 12, 16 px text: the auto offset is a pixel, the auto thickness 1.6 px cut to 1; a
    // thickness under a pixel is a pixel.
    for (const Case& c : {Case{0.0f, std::nullopt, 12, 1}, Case{std::nullopt, std::nullopt, 13, 1},
                          Case{3.0f, 0.2f, 15, 1}}) {
        TextStyle s = style({0, 0, 0, 1});
        s.decoration_line = design_core::TextDecorationLine::Underline;
        auto extras = *s.extras;
        extras.underline_offset = c.offset;
        extras.decoration_thickness = c.thickness;
        s.extras = Shared<design_core::TextExtras>::make(extras);
        TextPainter p;
        p.painter.paint_text(text_box("abc", s), std::nullopt, 1);
        ASSERT_EQ(p.quads().size(), 1u);
        EXPECT_FLOAT_EQ(p.quads()[0].quad.bounds.y, c.y);
        EXPECT_FLOAT_EQ(p.quads()[0].quad.bounds.h, c.h);
        EXPECT_FLOAT_EQ(p.quads()[0].quad.bounds.w, 30);
    }
}

TEST(TextPaint, DecorationsLieWhereChromiumPutsThem) {
    struct Case {
        float size;
        float ascent;  // as the line lays it out at the device scale measured
        std::optional<float> thickness;
        std::optional<float> offset;
        DecorationPlacement expected;  // thickness, underline, overline, line-through, the three doubles
    };
    // Headless Chromium's rows of ink, DejaVu Sans, from the baseline in CSS pixels (the ascent 12 of
    // 13 and 14 px and 8 of 10 px are its layout at device scale 2, the others at 1).
    for (const Case& c : {Case{10, 9, {}, {}, {1, 1, -10, -3, 2, -2, 2}},
                          Case{10, 8, {}, {}, {1, 1, -9, -3, 2, -2, 2}},
                          Case{13, 11, {}, {}, {1, 1, -12, -4, 2, -2, 2}},
                          Case{13, 12, {}, {}, {1, 1, -13, -5, 2, -2, 2}},
                          Case{14, 12, {}, {}, {1, 1, -13, -5, 2, -2, 2}},
                          Case{16, 15, {}, {}, {1, 1, -16, -6, 3, -3, 2}},
                          Case{20, 19, {}, {}, {2, 1, -21, -7, 3, -3, 3}},
                          Case{24, 22, {}, {}, {2, 2, -24, -9, 3, -3, 3}},
                          Case{30, 28, {}, {}, {3, 2, -31, -11, 4, -4, 4}},
                          Case{35, 32, {}, {}, {3, 2, -35, -12, 5, -4, 4}},
                          Case{16, 15, 2.5f, {}, {3, 2, -18, -6, 4, -4, 4}},
                          Case{16, 15, 1.5f, 2.5f, {2, 3, -17, -6, 3, -3, 3}},
                          Case{20, 19, 3.0f, 4.0f, {3, 4, -22, -8, 4, -4, 4}}}) {
        EXPECT_EQ(decoration_placement(c.size, c.ascent, c.thickness, c.offset), c.expected)
            << c.size << " px, ascent " << c.ascent;
    }
}

TEST(TextPaint, WhileTheZoomMovesSizesSnapToPowersOf106) {
    EXPECT_NEAR(snapped_size(16), std::pow(1.06f, 48), 1e-4);
    EXPECT_NEAR(snapped_size(16), 16.39f, 0.005);
    EXPECT_NEAR(snapped_size(12), std::pow(1.06f, 43), 1e-4);
    EXPECT_NEAR(snapped_size(12), 12.25f, 0.005);
    TextPainter p;
    p.painter.moving = true;
    p.painter.paint_text(text_box("a", style({0, 0, 0, 1}, 16)), std::nullopt, 1);
    ASSERT_EQ(p.glyphs().size(), 1u);
    EXPECT_NEAR(p.glyphs()[0].size, 16.39f, 0.005);
    TextPainter still;
    still.painter.paint_text(text_box("a", style({0, 0, 0, 1}, 16)), std::nullopt, 1);
    EXPECT_FLOAT_EQ(still.glyphs()[0].size, 16);
}

TEST(TextPaint, LettersSpaceOutInAPlainLayout) {
    TextStyle s = style();
    s.letter_spacing = 2;
    TextPainter p;
    p.painter.paint_text(text_box("abc", s), std::nullopt, 1);
    auto glyphs = p.glyphs();
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_FLOAT_EQ(glyphs[1].origin.x, 12);
    EXPECT_FLOAT_EQ(glyphs[2].origin.x, 24);
}

TEST(TextPaintDeathTest, ALineOutsideItsLayoutStopsTheProgram) {
    TextBox box = text_box("abc", style());
    box.layout.make_mut().lines[0].paragraph = 3;
    TextPainter p;
    EXPECT_DEATH(p.painter.paint_text(box, std::nullopt, 1), "paragraph");
}

// A laid-out page: the first glyph of each line inside the gradient span, as painted.
TEST(TextPaint, AGradientOnAWrappedSpanRunsOnAcrossItsLines) {
    auto page = testing::lay_out_page(
        "<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 140px; font-size: 16px\">ab <span style=\"background-image: "
        "linear-gradient(90deg, #ff0000, #0000ff); -webkit-background-clip: text; color: transparent\">mmmm mmmm "
        "mmmm mmmm</span></div>");
    ASSERT_TRUE(page.ok()) << page.error();
    const design_core::NodeId root = page.value()->document.roots().front();
    const design_core::LayoutBox* box = page.value()->layout->get(root);
    ASSERT_TRUE(box != nullptr && box->text);
    ASSERT_GE(box->text->layout->lines.size(), 2u);
    RecordingScene scene;
    Painter painter(page.value()->document, *page.value()->layout, scene);
    painter.viewport = Rect{-1e6, -1e6, 2e6, 2e6};
    painter.paint_text(*box->text, std::nullopt, 1);
    // Along the span blue rises, and the second line goes on from where the first ended.
    struct Painted {
        float y;
        double blue;
    };
    std::vector<Painted> span;
    for (const auto& g : scene.all<RecordingScene::Glyph>()) {
        const QColor c = QColor::fromHslF(g.color.h, g.color.s, g.color.l);
        if (c.redF() + c.blueF() > 0.5) span.push_back({g.origin.y, c.blueF()});  // not the black "ab"
    }
    ASSERT_GE(span.size(), 8u);
    std::size_t second = 0;
    while (second < span.size() && span[second].y == span.front().y) ++second;
    ASSERT_LT(second, span.size());
    EXPECT_LT(span.front().blue, span[second - 1].blue);
    // The first line ends in a space, which takes no part of the span's width: the second line's first
    // glyph takes the colour where the first line's last letter ended.
    EXPECT_GT(span[second].blue, span[second - 2].blue + 0.03) << "the gradient starts again on the second line";
    EXPECT_NEAR(span[second].blue, span[second - 1].blue, 0.01);
}

// The program's rasteriser over installed faces: coverage for outlines, colour pictures for emoji.
TEST(GlyphRasteriser, OutlinesAndColourEmoji) {
    text::TextSystem fonts;
    const text::FontId sans = fonts.font_id(text::font_description("DejaVu Sans"));
    auto source = fonts.face_source(sans);
    ASSERT_TRUE(source);
    GlyphRasteriser rasteriser;
    // Glyph 36 of DejaVu Sans is "A".
    auto a = rasteriser.glyph(*source, 36, 16, 0, GlyphHinting::Light);
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->color);
    EXPECT_EQ(a->image.format(), QImage::Format_Alpha8);
    EXPECT_GT(a->image.height(), 8);
    EXPECT_LT(a->image.height(), 16);
    auto shifted = rasteriser.glyph(*source, 36, 16, 2, GlyphHinting::Light);
    ASSERT_TRUE(shifted);
    EXPECT_NE(shifted->image, a->image) << "half a pixel to the right renders other coverage";
    EXPECT_FALSE(rasteriser.glyph(*source, 36, 0, 0, GlyphHinting::Light));
    EXPECT_FALSE(rasteriser.glyph(*source, 36, std::nanf(""), 0, GlyphHinting::Light));

    const text::FontId emoji = fonts.font_id(text::font_description("Noto Color Emoji"));
    auto emoji_source = fonts.face_source(emoji);
    ASSERT_TRUE(emoji_source);
    text::TextRun run{4, text::font_description("Noto Color Emoji")};
    text::LineLayout line = fonts.layout_line("\xF0\x9F\x9A\x80", 24, {&run, 1});  // U+1F680
    ASSERT_FALSE(line.runs.empty());
    ASSERT_FALSE(line.runs[0].glyphs.empty());
    auto rocket = rasteriser.glyph(*fonts.face_source(line.runs[0].font), line.runs[0].glyphs[0].id, 24, 0,
                                     GlyphHinting::None);
    ASSERT_TRUE(rocket);
    EXPECT_TRUE(rocket->color);
    EXPECT_NEAR(float(rocket->image.height()), 24 * 128.0f / 109, 3);  // a 109-pixel strike scaled to 24
    EXPECT_EQ(rocket->scale, 1) << "scaled once, when rendered";
    auto half_right = rasteriser.glyph(*fonts.face_source(line.runs[0].font), line.runs[0].glyphs[0].id, 24, 2,
                                       GlyphHinting::None);
    ASSERT_TRUE(half_right);
    EXPECT_NE(half_right->image, rocket->image) << "the strike is sampled at the pen's phase";
}

// A pen reached by sums in other orders (a kept tile, the element, a render) is a few float roundings
// from the same place, and lands on the same device pixels: a phase boundary (x at 3/8 of a pixel) and a
// baseline halfway between rows are no exception. A real offset of a hundredth of a pixel still moves the
// glyph to the next phase.
TEST(GlyphPlacement, PensAFewRoundingsApartDrawTheSamePixels) {
    text::TextSystem fonts;
    const std::uint32_t sans = fonts.font_id(text::font_description("DejaVu Sans"));
    auto draw = [&](Point pen) {
        QImage picture(48, 32, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::white);
        {
            QPainterScene scene(picture, 1, nullptr, &fonts);
            scene.glyph(sans, 36, pen, 16, Hsla{0, 0, 0, 1});  // "A"
        }
        return picture;
    };
    struct Case {
        Point pen, twin;
        bool same;
    };
    const float ulp = 1.0f / (1 << 20);  // near 10 and 20, one float step
    const std::vector<Case> cases = {
        {{10.375f, 20}, {10.375f - ulp, 20}, true},
        {{10.375f, 20}, {10.375f + ulp, 20}, true},
        {{10.375f - 2 * ulp, 20}, {10.375f + 2 * ulp, 20}, true},
        {{10, 20.5f}, {10, 20.5f - 2 * ulp}, true},
        {{10, 20.5f - ulp}, {10, 20.5f + ulp}, true},
        {{10.375f - 0.01f, 20}, {10.375f + 0.01f, 20}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.twin.x) + ", " + std::to_string(c.twin.y));
        EXPECT_EQ(draw(c.pen) == draw(c.twin), c.same);
    }
}

// Light hinting lays the flat top of "H" (cap height 0.729 em, 11.7 px at 16 px) on a whole pixel, so its
// top row is fully covered; unhinted, as at device scales above 1, the top row is the outline's fraction.
TEST(GlyphRasteriser, HintingSnapsHorizontalEdgesOnlyWhenAsked) {
    text::TextSystem fonts;
    auto source = fonts.face_source(fonts.font_id(text::font_description("DejaVu Sans")));
    ASSERT_TRUE(source);
    GlyphRasteriser rasteriser;
    auto top_row_peak = [](const GlyphBitmap& bitmap) {
        const uchar* row = bitmap.image.constScanLine(0);
        return *std::max_element(row, row + bitmap.image.width());
    };
    auto hinted = rasteriser.glyph(*source, 43, 16, 0, GlyphHinting::Light);  // glyph 43 is "H"
    auto unhinted = rasteriser.glyph(*source, 43, 16, 0, GlyphHinting::None);
    ASSERT_TRUE(hinted && unhinted);
    EXPECT_EQ(hinted->top, 12);
    EXPECT_GE(top_row_peak(*hinted), 250);
    EXPECT_EQ(unhinted->top, 12);
    EXPECT_GT(top_row_peak(*unhinted), 100);
    EXPECT_LT(top_row_peak(*unhinted), 220);
    EXPECT_EQ(hinting_for_scale(1), GlyphHinting::Light);
    EXPECT_EQ(hinting_for_scale(0.5f), GlyphHinting::Light);
    EXPECT_EQ(hinting_for_scale(2), GlyphHinting::None);
}

// End to end: a page laid out by the program's shaper and rendered offscreen shows ink in its text box.
TEST(TextPaint, RenderedTextLeavesInk) {
    auto page = testing::lay_out_page_with_fonts(
        "<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 200px; height: 40px; background-color: #ffffff; "
        "font-family: 'DejaVu Sans'; font-size: 20px; color: #000000\">Ink 🚀</div>");
    ASSERT_TRUE(page.ok()) << page.error();
    exports::SnapshotOptions options;
    options.region = Rect{0, 0, 200, 40};
    auto dark = [&](const text::TextSystem* fonts, bool& colour) {
        auto picture = exports::render_region({page.value()->document, *page.value()->layout, nullptr, nullptr, nullptr, fonts},
                                              options);
        EXPECT_TRUE(picture.ok());
        std::size_t count = 0;
        colour = false;
        const auto& px = picture.value().pixels;
        for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
            if (px[i] < 128 && px[i + 1] < 128 && px[i + 2] < 128) ++count;
            if (std::abs(int(px[i]) - int(px[i + 2])) > 80) colour = true;
        }
        return count;
    };
    bool colour = false;
    EXPECT_GT(dark(page.value()->fonts, colour), 50u);
    EXPECT_TRUE(colour) << "the emoji is drawn in its colours";
    EXPECT_EQ(dark(nullptr, colour), 0u) << "without the text system no glyph is drawn";
}

// Glyphs past the rasteriser's largest size are rendered at it and scaled up, and those far outside the
// picture are not rendered at all.
TEST(TextPaint, HugeAndFarAwayGlyphs) {
    auto page = testing::lay_out_page_with_fonts(
        "<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 4000px; font-family: 'DejaVu Sans'; "
        "font-size: 300px; color: #000000; white-space: nowrap\">HHHHHHHHHHHH</div>");
    ASSERT_TRUE(page.ok()) << page.error();
    exports::SnapshotOptions options;
    options.region = Rect{0, 0, 250, 350};
    options.scale = 4;  // 1,200 device pixels per em
    auto picture = exports::render_region({page.value()->document, *page.value()->layout, nullptr, nullptr, nullptr,
                                           page.value()->fonts},
                                          options);
    ASSERT_TRUE(picture.ok());
    std::size_t dark = 0;
    const auto& px = picture.value().pixels;
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) dark += px[i + 3] > 200 ? 1 : 0;
    // Two stems of the first "H", each about 0.1 em wide, most of the cap height.
    EXPECT_GT(dark, std::size_t(2 * 0.08 * 1200 * 0.6 * 1200));
}

}  // namespace
}  // namespace olvik::paint
