#pragma once
// The per-document store of what pictures need at paint time: decoded images by source (loaded by the
// editor's image jobs, evicted over a byte budget), the bytes of embedded assets, the renderer's three
// texture caches, gradient content hashes, shadow images and the shader store, and the list of textures
// the window must release. It loads nothing itself. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "design-core/base/result.h"
#include "design-core/css/background.h"
#include "design-core/document/document.h"
#include "images/gradient.h"
#include "images/render_image.h"
#include "images/shader_store.h"
#include "images/shadow.h"
#include "images/texture_cache.h"

namespace olvik::images {

using SharedBytes = std::shared_ptr<const Bytes>;

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};
template <typename V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

struct Loading {};
struct Ready {
    SharedImage image;
    NaturalSize size;
};
struct Wanted {};
struct Failed {
    std::string message;
};
using ImageState = std::variant<Loading, Ready, Wanted, Failed>;

struct RasterEntry {
    ImageState state = Wanted{};
    SharedBytes bytes;  // kept to decode again without fetching, and for saving
    std::uint64_t last_use = 0;
    std::uint64_t last_frame = 0;
    std::optional<NaturalSize> size;  // kept after eviction, so layout does not move while it reloads
};

// Where an image job finds a source's bytes.
struct ImageSource {
    enum class Kind { Bytes, Data, Path, Http };
    Kind kind = Kind::Bytes;
    SharedBytes bytes;  // Bytes
    std::string text;   // the data: or web URL, or the path
};

// What a save, an export or an agent tool embeds for a source: bytes the store holds, or a file the
// source names. Every caller takes the bytes through `read`, which reads a file only when it is a picture.
struct EmbedSource {
    enum class Kind { Bytes, Path };
    Kind kind = Kind::Bytes;
    SharedBytes bytes;
    std::string path;

    using FileReader =
        std::function<design_core::Result<Bytes, std::string>(std::string_view path, std::uint64_t limit)>;

    // The bytes; a file is read through `reader`, up to 256 MiB, and given only when it holds a picture,
    // else "{path} is not an image".
    design_core::Result<SharedBytes, std::string> read(const FileReader& reader) const;
};

// A vector whose texture is rendered away from the painting thread: the texture's key and the SVG
// document that draws it.
struct VectorJob {
    TextureKey key;
    std::string svg;
};

struct GradientKey {
    std::uint64_t node = 0;
    std::uint64_t use = 0;
    bool operator==(const GradientKey&) const = default;
};

class ImageStore {
  public:
    static constexpr std::uint64_t vector_budget = 64ull << 20;
    static constexpr std::uint64_t gradient_budget = 16ull << 20;
    static constexpr std::uint64_t shadow_budget = 32ull << 20;
    static constexpr std::uint64_t default_raster_budget = 128ull << 20;

    ImageStore();

    // Painting: the image of a source when it is ready; a miss is recorded as wanted.
    std::optional<std::pair<SharedImage, NaturalSize>> raster(std::string_view source);
    // An image job: where to load the source from, once; nothing while it loads, is loaded or failed.
    std::optional<ImageSource> request(std::string_view source);
    std::optional<ImageSource> source_of(std::string_view source) const;
    std::optional<std::string> resolve_path(std::string_view source) const;
    void finish_with_source(std::string_view source,
                            design_core::Result<std::pair<SharedImage, NaturalSize>, std::string> result,
                            SharedBytes bytes);
    std::optional<ImageSource> request_shader_image(const std::string& source,
                                                    const std::optional<std::string>& processor);
    std::optional<EmbedSource> embed_source(std::string_view source) const;
    std::uint64_t gradient_content(GradientKey key, std::uint64_t revision,
                                   const design_core::BgImage& layer);
    void prune(const design_core::Document& document);
    void trim_rasters();
    std::vector<SharedImage> take_retired();
    void retire_all();
    void retire_atlas();
    SharedImage shadow(const Radii& radii, const std::vector<Drop>& drops, const Bounds& bounds, float width,
                       float height, float scale);

    // The frame protocol's steps 2 and 4: advance every frame counter; trim everything after painting.
    void begin_frame();
    void end_frame();
    // Step 5: the sources painting asked for, leaving the set empty.
    TextSet take_wanted() { return std::exchange(wanted, {}); }

    // Vectors whose painting is deferred: a painted vector without its texture is wanted once per key
    // (a key rendering or failed is not wanted again); true when it was not known before. Every call is
    // counted in `vector_misses`, so that a painting can tell whether it drew a stand-in.
    bool want_vector(const TextureKey& key, const std::function<std::string()>& svg);
    std::uint64_t vector_misses = 0;
    bool vector_failed(const TextureKey& key) const;
    // The vectors to render: those the last painting wanted, replacing the ones not started before it.
    // `next_vector` hands out the next while fewer than `vector_jobs` render, marking it rendering.
    void queue_wanted_vectors();
    std::optional<VectorJob> next_vector();
    // A vector's rendering ended: its texture kept, or its key marked failed; what was painted may differ.
    void finish_vector(const TextureKey& key, design_core::Result<SharedImage, std::string> result);
    static constexpr std::size_t vector_jobs = 2;
    // Whether vectors are rendering or queued to.
    bool vectors_pending() const { return vectors_rendering_ > 0 || !queued_vectors_.empty(); }

    ShaderStore shaders;
    TextureCache<TextureKey> vector_textures{vector_budget};
    TextureCache<TextureKey> gradient_textures{gradient_budget};
    TextureCache<std::uint64_t> shadow_textures{shadow_budget};
    std::vector<SharedImage> retired;
    std::optional<std::string> folder;
    TextMap<RasterEntry> rasters;
    TextSet wanted;
    std::shared_ptr<int> export_hold = std::make_shared<int>(0);
    TextMap<SharedBytes> sources;
    std::uint64_t clock = 0;
    std::uint64_t frame = 1;
    std::uint64_t raster_budget = default_raster_budget;
    std::uint64_t raster_bytes = 0;
    // Grows whenever a picture lands or pictures are dropped: what was painted with the store may differ.
    std::uint64_t generation = 0;

  private:
    struct GradientKeyHash {
        std::size_t operator()(const GradientKey& k) const noexcept {
            return std::hash<std::uint64_t>{}(k.node * 0x9E3779B97F4A7C15ull ^ k.use);
        }
    };
    std::unordered_map<GradientKey, std::pair<std::uint64_t, std::uint64_t>, GradientKeyHash>
        gradient_hashes_;
    // Vectors rendering (true) or failed (false); failures are forgotten past `kept_vector_failures`.
    std::unordered_map<TextureKey, bool, TextureKeyHash> vector_states_;
    std::vector<VectorJob> wanted_vectors_;
    std::vector<VectorJob> queued_vectors_;
    std::size_t vectors_rendering_ = 0;
    static constexpr std::size_t kept_vector_failures = 256;

    void drop_ready(const ImageState& state);
};

}  // namespace olvik::images
