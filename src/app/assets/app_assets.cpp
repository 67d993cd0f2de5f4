/*
 * Serves pictures by path from tables held in the executable and chooses the source the
 * application uses. AppAssets searches its own icons and logos first and asks `kit_` only when
 * neither has the path, so an own entry hides a kit entry of the same path. What install() puts
 * into Globals is what installed() reads back.
 */
#include "app/assets/app_assets.h"

#include <QCoreApplication>

#include <algorithm>

#include "app/assets/embedded.h"
#include "app/program/globals.h"

namespace olvik::assets {

std::string not_found(std::string_view path) {
    return "could not find asset at path \"" + std::string(path) + "\"";
}

std::vector<std::string> KitAssets::list(std::string_view prefix) const {
    std::vector<std::string> paths;
    for (const embedded::Entry& entry : embedded::kit_icons()) {
        if (entry.path.starts_with(prefix)) paths.emplace_back(entry.path);
    }
    return paths;
}

design_core::Result<AssetBytes, std::string> KitAssets::load(std::string_view path) const {
    for (const embedded::Entry& entry : embedded::kit_icons()) {
        if (entry.path == path) return entry.bytes;
    }
    return design_core::err(not_found(path));
}

std::vector<std::string> AppAssets::list(std::string_view prefix) const {
    std::vector<std::string> paths = kit_->list(prefix);
    for (auto own : {embedded::icons(), embedded::logos()}) {
        for (const embedded::Entry& entry : own) {
            if (entry.path.starts_with(prefix)) paths.emplace_back(entry.path);
        }
    }
    // `unique` drops only neighbouring duplicates, so the sort has to come first.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

design_core::Result<AssetBytes, std::string> AppAssets::load(std::string_view path) const {
    for (auto own : {embedded::icons(), embedded::logos()}) {
        for (const embedded::Entry& entry : own) {
            if (entry.path == path) return entry.bytes;
        }
    }
    // The kit's own error text is dropped, so a miss reads the same whichever source stands behind
    // `kit_`.
    auto from_kit = kit_->load(path);
    if (from_kit.ok()) return from_kit;
    return design_core::err(not_found(path));
}

void install(std::shared_ptr<const AssetSource> source) {
    Globals::of_app().set(Assets{std::move(source)});
}

const AssetSource& installed() {
    static const AppAssets fallback;
    // Globals is not touched without an application; a null `source` leads to the fallback too.
    const Assets* assets =
        QCoreApplication::instance() != nullptr ? Globals::of_app().get<Assets>() : nullptr;
    return assets != nullptr && assets->source ? *assets->source : fallback;
}

}  // namespace olvik::assets
