// olvik-probe gradient CSS W H OUT.png [--scale S]        a gradient layer's texture of W × H CSS pixels
//             shadow --box WxH --radii TL,TR,BR,BL --drop 'X Y BLUR SPREAD COLOR'... --bounds X,Y,W,H
//                    --scale S OUT.png                     the shadow image of a box
//             hash TEXT                                     the content hash, in decimal
//             embed SOURCE [--folder DIR]                   "bytes N", or the message with status 1
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/images/embed.h"
#include "commands.h"
#include "design-core/base/hash.h"
#include "design-core/color/color.h"
#include "design-core/css/background.h"
#include "images/gradient.h"
#include "images/image_store.h"
#include "images/raster.h"
#include "images/shadow.h"

namespace probe {

namespace {

// Hands the status back so that a caller can print and leave in one return; 1 stands for work that
// failed, 2 for bad arguments.
int fail(const std::string& message, int status = 1) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return status;
}

std::optional<float> number(std::string_view text) {
    float value = 0;
    // The whole text has to be the number: "12" passes, while "12px", " 12", "+12" and an empty
    // text give none. from_chars ignores the locale, so the decimal sign is a point.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "a,b,c" or "AxB" into numbers.
std::optional<std::vector<float>> numbers(std::string_view text, char separator, std::size_t count) {
    std::vector<float> out;
    while (true) {
        // With "640x480" and 'x', stop is 3: 640 is kept and four characters go, leaving "480".
        // The next find gives npos, substr then takes the rest, and the loop ends after 480. A
        // trailing separator leaves an empty last piece, which number() refuses.
        const std::size_t stop = text.find(separator);
        auto value = number(text.substr(0, stop));
        if (!value) return std::nullopt;
        out.push_back(*value);
        if (stop == std::string_view::npos) break;
        text.remove_prefix(stop + 1);
    }
    if (out.size() != count) return std::nullopt;
    return out;
}

// Gives the exit status for the calling command. An encoding failure returns before the file is
// opened, so a picture already at the path stays as it was.
int write_png(const olvik::images::RgbaBuffer& image, const std::string& path) {
    auto png = olvik::images::encode_png(image);
    if (!png) return fail(png.error());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), png->size());
    return 0;
}

}  // namespace

int gradient(const Arguments& arguments) {
    Arguments rest = arguments;
    float scale = 1;
    // The scale is recognised as the last two of six words. Cutting them off the copy leaves the
    // four fixed words, so the count check below serves both forms.
    if (rest.size() == 6 && rest[4] == "--scale") {
        auto s = number(rest[5]);
        if (!s || *s <= 0) return fail("the scale must be a positive number", 2);
        scale = *s;
        rest.resize(4);
    }
    if (rest.size() != 4) return fail("usage: olvik-probe gradient CSS W H OUT.png [--scale S]", 2);
    auto width = number(rest[1]), height = number(rest[2]);
    if (!width || !height || *width <= 0 || *height <= 0) return fail("the box size must be positive", 2);
    auto layer = design_core::parse_bg_image(rest[0]);
    if (!layer) return fail("not a gradient: " + rest[0]);
    auto sampler = olvik::images::GradientSampler::make(*layer, *width, *height);
    if (!sampler) return fail("not a gradient: " + rest[0]);
    // CSS pixels to texture pixels, rounded up so that a partly covered pixel still gets its
    // place: 33 at scale 1.5 is 49.5 and becomes 50. The lower bound of 1 keeps a side from being
    // empty.
    const auto pixels = [&](float v) {
        return static_cast<std::uint32_t>(std::max(1.0f, std::ceil(v * scale)));
    };
    // The box goes in unscaled beside the pixel size; the scale reaches the texture through the
    // pixel counts.
    return write_png(
        olvik::images::gradient_texture(*sampler, *width, *height, pixels(*width), pixels(*height)), rest[3]);
}

int shadow(const Arguments& arguments) {
    std::optional<std::vector<float>> box, radii, bounds;
    std::vector<olvik::images::Drop> drops;
    float scale = 1;
    std::string out;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        const bool has_value = i + 1 < arguments.size();
        if (word == "--box" && has_value) {
            // A malformed list resets the optional to none, so it ends in the same usage message
            // as a missing option.
            box = numbers(arguments[++i], 'x', 2);
        } else if (word == "--radii" && has_value) {
            radii = numbers(arguments[++i], ',', 4);
        } else if (word == "--bounds" && has_value) {
            bounds = numbers(arguments[++i], ',', 4);
        } else if (word == "--scale" && has_value) {
            // Text that is no number becomes 0, which the check after the loop refuses. Without
            // the option the scale stays 1.
            scale = number(arguments[++i]).value_or(0);
        } else if (word == "--drop" && has_value) {
            std::istringstream fields(arguments[++i]);
            std::string x, y, blur, spread, colour;
            fields >> x >> y >> blur >> spread;
            // The rest of the line is the colour, so one with spaces stays whole: '0 4 12 0
            // rgba(0, 0, 0, 0.5)' gives x 0, y 4, blur 12, spread 0 and then the full rgba(...)
            // text.
            std::getline(fields >> std::ws, colour);
            auto parsed = design_core::Color::parse(colour);
            auto nx = number(x), ny = number(y), nb = number(blur), ns = number(spread);
            if (!parsed.ok() || !nx || !ny || !nb || !ns) return fail("bad drop: " + arguments[i], 2);
            drops.push_back({{parsed->r, parsed->g, parsed->b, parsed->a}, *nx, *ny, *nb, *ns});
        } else {
            out = word;
        }
    }
    // Written as !(scale > 0) rather than scale <= 0 so that NaN is refused too. Drops are not
    // required: without them the list goes on empty.
    if (!box || !radii || !bounds || !(scale > 0) || out.empty()) {
        return fail(
            "usage: olvik-probe shadow --box WxH --radii TL,TR,BR,BL --drop 'X Y BLUR SPREAD COLOR'... "
            "--bounds X,Y,W,H --scale S OUT.png",
            2);
    }
    // The indexes hold because numbers() gives none unless the count is exactly the one asked for.
    const olvik::images::Radii r{(*radii)[0], (*radii)[1], (*radii)[2], (*radii)[3]};
    const olvik::images::Bounds b{(*bounds)[0], (*bounds)[1], (*bounds)[2], (*bounds)[3]};
    return write_png(olvik::images::render_shadow(r, drops, b, (*box)[0], (*box)[1], scale), out);
}

int hash(const Arguments& arguments) {
    if (arguments.size() != 1) return fail("usage: olvik-probe hash TEXT", 2);
    // The cast matches %llu whatever integer type the platform uses for 64 bits.
    std::printf("%llu\n", static_cast<unsigned long long>(design_core::hash_of(arguments[0])));
    return 0;
}

int embed(const Arguments& arguments) {
    if (arguments.size() != 1 && !(arguments.size() == 3 && arguments[1] == "--folder")) {
        return fail("usage: olvik-probe embed SOURCE [--folder DIR]", 2);
    }
    olvik::images::ImageStore store;
    // Set before embed_source, so the folder is in place when SOURCE is looked up.
    if (arguments.size() == 3) store.folder = arguments[2];
    auto embedded = store.embed_source(arguments[0]);
    if (!embedded) return fail(arguments[0] + " is not embedded: it stays a reference");
    // The count printed is that of the bytes got back from the embedded value, not the length of
    // that value.
    auto bytes = olvik::images::embed_bytes(*embedded);
    if (!bytes) return fail(bytes.error());
    std::printf("bytes %zu\n", (*bytes)->size());
    return 0;
}

}  // namespace probe
