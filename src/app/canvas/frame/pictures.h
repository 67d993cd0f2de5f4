#pragma once
// The kept pictures of a canvas: every visible top-level layer of the page is kept as tiles of at most
// 512 × 512 device pixels, so that a frame whose camera only panned, or whose overlays only changed,
// draws pictures instead of painting the document again.
//
// A tile belongs to one top-level node. Its pixels depend on the zoom, the window's scale, the sub-pixel
// phase of the node's place on the device grid (a pan by whole device pixels keeps it), the layout's
// cache epoch and the generations of the image, effect and shader stores; these make its key. What the
// node's subtree shows is followed apart from the key (`LayerDamage`): when the document or its layout
// changed, the nodes written or moved since the last frame give damage rectangles (their old and new
// painted areas) and only the tiles under them are painted again; moving the top-level node itself does
// not count.
//
// While the camera moves, tiles of the nearest kept zoom are drawn scaled for a layer whose tiles of this
// zoom are not all there, and tiles are made within a time budget per frame; the frame then asks for
// another. A tile made while the camera moves is provisional (its text is painted at snapped font sizes):
// its key says so, a moving frame prefers an exact tile to it, and the first frame of a settled camera
// paints every tile it shows exactly and lets the provisional ones go. The pictures stay within 256 MiB, the least recently drawn going first. Tiles painted in one
// pass share one picture, which is freed with the last of them (so memory may stand above the count by
// the part of such a picture whose tiles were already dropped).

#include <QColor>
#include <QImage>
#include <QRectF>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/canvas/frame/damage.h"
#include "app/paint/lists.h"
#include "app/paint/scene.h"
#include "design-core/base/geometry.h"
#include "design-core/document/node.h"

class QPainter;

namespace olvik {
class Editor;
}

namespace olvik::canvas {

using design_core::NodeId;
using design_core::Rect;

// What a frame shows: the camera of the page, the window's scale and the element's size in window units.
struct FrameView {
    float pan_x = 0;
    float pan_y = 0;
    float zoom = 1;
    float scale = 1;
    float width = 0;
    float height = 0;
    bool moving = false;  // the zoom changed within the last 180 ms
};

class Pictures {
  public:
    static constexpr int tile_size = 512;
    static constexpr std::size_t memory_budget = 256ull << 20;
    // The time a frame of a moving camera spends making exact tiles.
    static constexpr std::chrono::milliseconds moving_budget{4};

    struct Counts {
        std::size_t made = 0;    // tiles painted this frame
        std::size_t reused = 0;  // kept exact tiles drawn again
        std::size_t scaled = 0;  // tiles of another zoom drawn scaled
        std::size_t provisional = 0;  // provisional tiles drawn, at this zoom or scaled
        std::size_t stand_ins = 0;  // layers shown as their frame's background alone
        bool incomplete = false; // some layer is not shown exactly yet
    };

    Pictures();
    ~Pictures();

    // Draws the page of `editor` into `out` (window units; the device is at `view.scale`) over the
    // canvas colour `canvas`, already filled, making the tiles that are missing. One painter for the frame.
    // A layer in view with nothing to show yet (a canvas root that waits for its layout, or one whose tiles
    // are past a moving frame's budget with none of another zoom kept) shows its frame's rectangle in its
    // background colour until its tiles are there.
    Counts paint(QPainter& out, Editor& editor, const FrameView& view, QColor canvas);
    // The page painted directly into one picture of the element, nothing kept: what tiles agree with.
    void paint_direct(QPainter& out, Editor& editor, const FrameView& view, QColor canvas);
    // What the last frame drew, again, without reading the editor.
    void paint_last(QPainter& out) const;

    std::size_t bytes() const { return bytes_; }
    std::size_t tiles() const { return tiles_.size(); }
    std::size_t provisional_tiles() const { return provisional_; }
    const Counts& last() const { return last_; }
    void clear();

  private:
    struct Key {
        std::uint64_t node = 0;
        std::int32_t column = 0;
        std::int32_t row = 0;
        std::uint32_t zoom = 0;   // float bits
        std::uint32_t scale = 0;  // float bits
        std::uint16_t phase_x = 0;  // 1/4096 device pixel
        std::uint16_t phase_y = 0;
        std::uint64_t stores = 0;  // layout epoch and store generations, mixed
        // Painted while the camera moved (font sizes snapped): shown only until the camera settles.
        bool provisional = false;
        auto operator<=>(const Key&) const = default;
    };
    struct Tile {
        // The picture painted for this tile and its neighbours in one pass; `image` is a view of it.
        std::shared_ptr<const QImage> sheet;
        QImage image;       // device pixels, device pixel ratio = scale
        int x0 = 0, y0 = 0;  // the image's place inside the tile square, device pixels
        Rect canvas;        // the canvas rectangle the image covers
        std::uint64_t used = 0;  // the frame that last drew it
    };
    struct Layer {
        LayerDamage damage;  // what the last frame saw of the subtree
        std::uint64_t used = 0;
    };

    // The damage of `root` since the last frame: tiles under it are dropped.
    void follow(const Editor& editor, NodeId root);
    void drop_tiles(NodeId root, const std::vector<Rect>& damage);
    void trim();
    // Takes one tile out of the store, with its bytes and count.
    std::map<Key, Tile>::iterator erase(std::map<Key, Tile>::iterator it);

    struct Draw {
        QRectF target;  // window units
        QImage image;
        std::shared_ptr<const QImage> sheet;  // what `image` views, if anything
    };

    std::map<Key, Tile> tiles_;
    std::vector<Draw> shown_;
    QColor shown_canvas_;
    std::unordered_map<std::uint64_t, Layer> layers_;
    paint::SceneCache scene_cache_;
    paint::ListBounds lists_;
    std::size_t bytes_ = 0;
    std::size_t provisional_ = 0;  // how many kept tiles are provisional
    std::uint64_t frame_ = 0;
    Counts last_;

  public:
    // How long a frame of a moving camera makes exact tiles; tests shorten it.
    std::chrono::microseconds budget = moving_budget;
};

}  // namespace olvik::canvas
