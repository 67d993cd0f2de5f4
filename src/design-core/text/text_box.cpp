#include "design-core/text/text_box.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "design-core/text/prepare.h"

namespace design_core {

namespace {

// Caret x of one text box for offsets asked mostly in ascending order: the characters before an
// offset are counted on from the previous question in the same paragraph, so walking a line or a
// selection counts each character once.
class CaretMeter {
  public:
    explicit CaretMeter(const TextBox& box) : box_(box) {}

    float spacing_before(std::size_t paragraph, std::size_t offset) {
        const TextStyle& style = *box_.style;
        if (style.letter_spacing == 0 || box_.layout->rich) return 0;
        const TextRange range = box_.layout->paragraphs[paragraph];
        const std::string_view text = std::string_view(*box_.text).substr(range.start, range.end - range.start);
        const std::size_t upto = std::min(offset, text.size());
        if (paragraph != paragraph_ || upto < offset_) {
            paragraph_ = paragraph;
            offset_ = 0;
            count_ = 0;
        }
        for (; offset_ < upto; ++offset_) {
            if (is_char_boundary(text, offset_)) ++count_;
        }
        return style.letter_spacing * static_cast<float>(count_);
    }

    // css-text-3 §7.1 text-align: the shift of a line inside the box's width.
    float align_shift(const TextLine& line) const {
        const float free = std::max(0.0f, box_.width - line.x - line.width);
        const TextStyle& style = *box_.style;
        const bool rtl = style.text_extras().rtl;
        switch (style.text_align.value) {
            case TextAlign::Right:
                return free;
            case TextAlign::Center:
                return free / 2;
            case TextAlign::Start:
                return rtl ? free : 0;
            case TextAlign::End:
                return rtl ? 0 : free;
            case TextAlign::Left:
            case TextAlign::Justify:
                return 0;
        }
        return 0;
    }

    LineX line_x(std::size_t index, std::size_t offset) {
        const TextLayout& layout = *box_.layout;
        const TextLine& line = layout.lines[index];
        const std::size_t p = layout.paragraphs[line.paragraph].start;
        const std::span<const CaretStop> stops = layout.shaped[line.paragraph]->positions;
        const std::size_t e = offset < p ? 0 : offset - p;
        const std::size_t m = line.start - p;
        // The line start first, so that the count runs forward to e.
        const float start = x_at(stops, m) + spacing_before(line.paragraph, m);
        const float in_line = (x_at(stops, e) + spacing_before(line.paragraph, e)) - start;
        return {line.x + box_.x + align_shift(line) + in_line, in_line};
    }

  private:
    const TextBox& box_;
    std::size_t paragraph_ = SIZE_MAX;
    std::size_t offset_ = 0;  // bytes counted
    std::size_t count_ = 0;   // characters among them
};

}  // namespace

float TextBox::spacing_before(std::size_t paragraph, std::size_t offset) const {
    return CaretMeter(*this).spacing_before(paragraph, offset);
}

LineX TextBox::line_x_of(std::size_t line, std::size_t offset) const { return CaretMeter(*this).line_x(line, offset); }

float TextBox::painted_top(std::size_t index) const {
    // NOTE: Blink rounds the line box's top, halves up, and places what the line holds below it in device
    // pixels: lines 19.5 px apart paint 20, 19, 20 px apart at device scale 2 as well.
    return std::floor(y + layout->lines[index].top + 0.5f);
}

float TextBox::painted_baseline(std::size_t index, float device_scale) const {
    const TextLine& line = layout->lines[index];
    return painted_top(index) + line.baseline + (device_scale > 1 ? 0.0f : line.scale_1_drop);
}

std::size_t TextBox::index_at(float px, float py) const {
    // Without lines the answer is 0.
    if (!layout || layout->lines.empty()) return 0;
    const std::vector<TextLine>& lines = layout->lines;
    // The first line reaching below the point, else the last.
    std::size_t index = lines.size() - 1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].top + lines[i].height > py - y) {
            index = i;
            break;
        }
    }
    const TextLine& line = lines[index];
    const std::size_t p = layout->paragraphs[line.paragraph].start;
    const std::span<const CaretStop> stops = layout->shaped[line.paragraph]->positions;
    // The nearest of the paragraph's stops on the line, then the line's start and end; the earlier
    // wins a tie.
    CaretMeter meter(*this);
    std::size_t best = line.start;
    float best_distance = 0;
    bool any = false;
    auto consider = [&](std::size_t offset) {
        const float d = std::fabs(meter.line_x(index, offset).x - px);
        if (!any || d < best_distance) {
            best = offset;
            best_distance = d;
            any = true;
        }
    };
    auto first = std::lower_bound(stops.begin(), stops.end(), line.start - p,
                                  [](const CaretStop& s, std::size_t o) { return s.offset < o; });
    for (auto it = first; it != stops.end() && it->offset + p <= line.end; ++it) consider(it->offset + p);
    consider(line.start);
    consider(line.end);
    return best;
}

std::vector<Rect> TextBox::selection_rects(std::size_t start, std::size_t end) const {
    std::vector<Rect> rects;
    if (start >= end || !layout) return rects;
    const float past_end = 0.3f * style->font_size;  // shows a selected line break
    CaretMeter meter(*this);
    for (std::size_t i = 0; i < layout->lines.size(); ++i) {
        const TextLine& line = layout->lines[i];
        const std::size_t a = std::max(start, line.start);
        const std::size_t b = std::min(end, line.end);
        const bool empty_inside = b == a && line.start >= start && line.end < end;
        if (!(b > a || empty_inside)) continue;
        const float x0 = meter.line_x(i, a).x;
        float x1 = meter.line_x(i, b).x;
        if (line.end < end) x1 += past_end;
        rects.push_back({x0, line.top + y, std::max(x1 - x0, 1.0f), line.height});
    }
    return rects;
}

}  // namespace design_core
