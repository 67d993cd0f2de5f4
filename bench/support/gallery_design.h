#pragma once
// The product gallery the layout and agent-tool benchmarks edit, as HTML.

#include <string>

namespace olvik::bench {

inline const char* const GALLERY_WORDS[] = {"layout", "of", "boxes", "and", "text", "with", "words", "that", "wrap",
                                            "lines", "in", "many", "ways", "design", "quick", "brown", "fox", "jumps"};

// A product gallery of 910 cards of 11 layers each (10,012 layers) in a 1440 px artboard: a wrapping flex
// container of 160 px cards, or a grid of eight columns. Cards, their image, paragraph and badge carry
// data-bench-ids ("card-7", "image-7", "text-7", "badge-7").
inline std::string gallery_html(bool grid) {
    std::string html = "<div data-bench-id=\"root\" data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 1440px; "
                       "font-size: 14px; line-height: 18px\"><div data-bench-id=\"gallery\" style=\"";
    html += grid ? "display: grid; grid-template-columns: repeat(8, 1fr); gap: 12px; padding: 16px"
                 : "display: flex; flex-wrap: wrap; gap: 12px; padding: 16px";
    html += "\">";
    for (int i = 0; i < 910; ++i) {
        const std::string n = std::to_string(i);
        html += "<div data-bench-id=\"card-" + n + "\" style=\"display: flex; flex-direction: column; gap: 6px; " +
                "padding: 8px; border: 1px solid #ddd; border-radius: 6px" + (grid ? "" : "; width: 160px") + "\">";
        html += "<div data-bench-id=\"image-" + n + "\" style=\"height: 120px; background: #eee\"></div>";
        html += "<p style=\"font-size: 15px; line-height: 20px; margin: 0\">Product " + n + "</p>";
        html += "<p data-bench-id=\"text-" + n + "\" style=\"font-size: 13px; line-height: 18px; margin: 0\">";
        for (int w = 0, words = 8 + i % 9; w < words; ++w) html += std::string(w ? " " : "") + GALLERY_WORDS[(i * 5 + w) % 18];
        html += "</p>";
        html += "<div style=\"display: flex; gap: 4px; align-items: center\"><div style=\"font-weight: bold\">$" +
                std::to_string(10 + i % 90) + "</div><div>" + std::to_string(1 + i % 5) + " stars</div></div>";
        html += "<div data-bench-id=\"badge-" + n + "\" style=\"width: 40px; height: 16px; background: #f80\"></div>";
        html += "<div style=\"display: flex; gap: 4px\"><div style=\"width: 60px; height: 24px\"></div>"
                "<div style=\"width: 60px; height: 24px\"></div></div>";
        html += "</div>";
    }
    return html + "</div></div>";
}

}  // namespace olvik::bench
