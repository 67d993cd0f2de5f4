#pragma once
// One image for an editor to load: a plain image for the image store, or the picture of a shader fill
// with the catalog processor that prepares it. Equality and hashing cover every field.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace olvik {

struct ImageJob {
    enum class Kind : std::uint8_t { Image, Shader };

    std::string source;  // exactly as the document holds it
    Kind kind = Kind::Image;
    std::optional<std::string> processor;  // Shader only

    static ImageJob image(std::string source) { return {std::move(source), Kind::Image, std::nullopt}; }
    static ImageJob shader(std::string source, std::optional<std::string> processor) {
        return {std::move(source), Kind::Shader, std::move(processor)};
    }

    bool operator==(const ImageJob&) const = default;
};

struct ImageJobHash {
    std::size_t operator()(const ImageJob& job) const noexcept {
        std::size_t h = std::hash<std::string>{}(job.source);
        h = h * 31 + static_cast<std::size_t>(job.kind);
        h = h * 31 + (job.processor ? std::hash<std::string>{}(*job.processor) + 1 : 0);
        return h;
    }
};

}  // namespace olvik
