#pragma once
// Pictures and SVG drawings entering a design as media items: read from files in the background, or
// given (pasted pictures), and inserted at a drop point, left to right into the frame under it or as
// top-level layers, or like a paste where the selection says.

#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "design-core/base/geometry.h"
#include "design-core/document/node.h"
#include "images/media.h"

namespace olvik::canvas {

// Where dropped media land: a canvas point and the frame under it, if any.
struct DropPoint {
    design_core::Point point;
    std::optional<design_core::NodeId> frame;
};

// The items inserted into the editor's design: at `at`, one after the other, or without it at the paste
// target. Asset bytes go into the image store first. UI thread, inside an update of the editor.
void insert_media(Editor& editor, std::vector<media::Media> items, std::optional<DropPoint> at);

// FIXME: the media insertion stands in as a record of its calls until it is built.
struct MediaCall {
    std::vector<std::string> paths;     // insert_media_files
    std::vector<media::Media> items;    // insert_media
    std::optional<DropPoint> at;
};
std::vector<MediaCall>& media_calls();

}  // namespace olvik::canvas
