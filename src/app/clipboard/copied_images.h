#pragma once
// The pictures the canvas's last copy took along: the clipboard carries text only, so bytes that only the
// copying design held (pasted pictures, loaded files, shader inputs) wait here, keyed by the copied text,
// for a paste of that same text into any design of the process.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "images/image_store.h"

namespace olvik::clipboard {

struct CopiedImages {
    std::string text;
    // Each source once, in the order the copy met them; the bytes are shared, never copied.
    std::vector<std::pair<std::string, images::SharedBytes>> images;
};

// Replaces the record: the copy's pictures, or nothing for a copy without any.
void set_copied_images(std::optional<CopiedImages> record);
// The pictures of the copy whose text is exactly `text`; empty for any other text or no record.
std::vector<std::pair<std::string, images::SharedBytes>> copied_images_for(const std::string& text);
// The record as it stands, for the harness.
std::optional<CopiedImages> copied_images();

}  // namespace olvik::clipboard
