#pragma once
// The program's pictures by asset path: its own icons ("icons/eye.svg") and agent logos
// ("agents/claude.svg") held in the executable, in front of the widget kit's asset store, which answers
// every other path. What the views that name an icon by path are served from.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/base/result.h"

namespace olvik::assets {

// Bytes that stay valid as long as the source that gave them.
using AssetBytes = std::span<const std::uint8_t>;

class AssetSource {
  public:
    virtual ~AssetSource() = default;
    // Every path that begins with `prefix` (a plain text comparison; "" matches all).
    virtual std::vector<std::string> list(std::string_view prefix) const = 0;
    virtual design_core::Result<AssetBytes, std::string> load(std::string_view path) const = 0;
};

// The widget kit's store: the few icons its menus and overflow buttons draw ("icons/menu.svg",
// "icons/ellipsis.svg").
class KitAssets final : public AssetSource {
  public:
    std::vector<std::string> list(std::string_view prefix) const override;
    design_core::Result<AssetBytes, std::string> load(std::string_view path) const override;
};

class AppAssets final : public AssetSource {
  public:
    explicit AppAssets(std::shared_ptr<const AssetSource> kit = std::make_shared<KitAssets>())
        : kit_(std::move(kit)) {}

    // The kit's paths and the own ones that begin with `prefix`, sorted byte-wise, each once.
    std::vector<std::string> list(std::string_view prefix) const override;
    // An own asset by exact path (letter case counting), without copying; else the kit's.
    design_core::Result<AssetBytes, std::string> load(std::string_view path) const override;

  private:
    std::shared_ptr<const AssetSource> kit_;
};

// "could not find asset at path \"{}\"".
std::string not_found(std::string_view path);

// The application's asset source, installed by `main` when it creates the application.
struct Assets {
    std::shared_ptr<const AssetSource> source;
};
void install(std::shared_ptr<const AssetSource> source);
// The installed source; without one, the program's own assets over the kit's.
const AssetSource& installed();

}  // namespace olvik::assets
