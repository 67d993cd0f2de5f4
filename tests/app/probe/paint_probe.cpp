// `render FILE.html OUT.png --scale S [--node CELL] [--region X,Y,W,H] [--alone]`: the page (stored-form HTML)
// laid out and its layer (the data-cell node, else the first top-level node) rendered through the export's
// layer picture entry point, effect images included; with a region, that rectangle of the page offscreen.
// Prints the picture's size and the scale used.
// `encode IN.png OUT --format png|jpg`: the picture through the program's one encoder.
// `copy-png FILE.html OUT.png --select CELL...`: Copy as PNG of the selection, then the clipboard's
// "image/png" bytes written to OUT.png.
// `compare A.png B.png --threshold T [--overlay OUT.png]`: the share of differing pixels, the mean
// difference and the bounds, as JSON.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QEventLoop>
#include <QImage>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/export/copy_png.h"
#include "app/export/effect_schedule.h"
#include "app/export/render.h"
#include "app/export/snapshot.h"
#include "app/images/compare.h"
#include "app/images/encode.h"
#include "commands.h"
#include "paint_fixture.h"

namespace probe {

namespace {

// The whole text must be a number: "1.5" gives 1.5, while "1.5x", "+1" and an empty text give
// nothing. `from_chars` ignores the locale, so the decimal sign is always a point.
std::optional<float> number(const std::string& text) {
    float value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Unlike a parser that removes what it reads, this leaves the arguments as they are. The commands
// therefore read their file paths by index, and the paths must come before the options.
std::optional<std::string> option(const Arguments& arguments, std::string_view name) {
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == name) return arguments[i + 1];
    }
    return std::nullopt;
}

// When the file can't be read, `ok` is false and the picture has no pixels, so callers check `ok`
// before using the result.
olvik::RgbaImage load_png(const std::string& path, bool& ok) {
    QImage image(QString::fromStdString(path));
    ok = !image.isNull();
    image = image.convertToFormat(QImage::Format_RGBA8888);
    olvik::RgbaImage out = olvik::RgbaImage::blank(std::uint32_t(image.width()), std::uint32_t(image.height()));
    // Copies row by row through `constScanLine`, so the source's row stride doesn't matter. The
    // target is packed at four bytes a pixel: with a width of 3, row 2 starts at byte 24.
    for (int y = 0; y < image.height(); ++y) {
        std::copy_n(image.constScanLine(y), std::size_t(image.width()) * 4, &out.pixels[std::size_t(y) * out.width * 4]);
    }
    return out;
}

bool save_png(const olvik::RgbaImage& image, const std::string& path) {
    // This QImage borrows the pixels without copying them, so `image` must stay alive and
    // unchanged until the save is done.
    QImage out(image.pixels.data(), int(image.width), int(image.height), int(image.width * 4), QImage::Format_RGBA8888);
    return out.save(QString::fromStdString(path), "PNG");
}

// Turns the event loop until the task ends.
template <typename T>
T& run_to_end(olvik::async::Task<T>& task) {
    // The result is a reference into `task`, so the caller keeps the task in a named variable for
    // as long as it uses the result.
    QEventLoop loop;
    bool finished = false;
    task.start([&] {
        finished = true;
        loop.quit();
    });
    // A task that ended inside `start` called `quit` before the loop ran, which has no effect;
    // without this check `exec` would never return.
    if (!finished) loop.exec();
    return task.result();
}

// Runs a command inside the lifetime of a QGuiApplication, which the clipboard needs. `argc` and
// `argv` are locals here because Qt keeps referring to them while the application exists.
int application(int (*run)(const Arguments&), const Arguments& arguments) {
    int argc = 1;
    char name[] = "olvik-probe";
    char* argv[] = {name, nullptr};
    // Must come before the application is built, since the platform is chosen there. The last
    // argument, 0, keeps a platform the environment already names.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    return run(arguments);
}

// Lays the page out, then takes one of two paths: a region is drawn after its effects are prepared
// in a separate step, while a layer goes through a single `render` task. Both leave their result
// in `picture` for the shared saving and printing at the end.
int run_render(const Arguments& arguments) {
    if (arguments.size() < 2) {
        std::fprintf(stderr,
                     "usage: olvik-probe render FILE.html OUT.png --scale S [--node CELL] [--region X,Y,W,H] [--alone]\n");
        return 2;
    }
    std::ifstream in(arguments[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "olvik-probe: cannot read %s\n", arguments[0].c_str());
        return 1;
    }
    std::stringstream html;
    html << in.rdbuf();
    auto page = olvik::testing::lay_out_page(html.str());
    if (!page.ok()) {
        std::fprintf(stderr, "olvik-probe: %s\n", page.error().c_str());
        return 1;
    }
    const design_core::Document& document = page.value()->document;
    const design_core::LayoutEngine& layout = *page.value()->layout;
    // A missing scale and one that isn't a number both become 1.
    float scale = number(option(arguments, "--scale").value_or("1")).value_or(1);
    std::optional<design_core::NodeId> node;
    // An unknown cell is an error instead of falling back to the default layer. The lookup happens
    // with `--region` too, although that path doesn't use the node.
    if (auto cell = option(arguments, "--node")) {
        node = olvik::testing::find_cell(document, *cell);
        if (!node) {
            std::fprintf(stderr, "olvik-probe: no element has data-cell=\"%s\"\n", cell->c_str());
            return 1;
        }
    }
    // Built before `design`, which is constructed over it, and therefore destroyed after it.
    olvik::effects::EffectStore store;
    olvik::effects::EffectContext design(document, layout, store);
    olvik::RgbaImage picture;
    float used = scale;
    if (auto region = option(arguments, "--region")) {
        olvik::exports::SnapshotOptions options;
        float values[4];
        std::stringstream parts(*region);
        std::string part;
        // The order is x, y, width, height. A part that isn't a number counts as 0: "10,,300,200"
        // gives 10, 0, 300, 200.
        for (float& value : values) {
            std::getline(parts, part, ',');
            value = number(part).value_or(0);
        }
        options.region = design_core::Rect{values[0], values[1], values[2], values[3]};
        options.scale = scale;
        // Has to finish before `render_region`, which is a plain call and is handed the same
        // `store` that `design` was built over. The same scale goes to both.
        auto prepared = olvik::effects::prepare(design, std::nullopt, scale);
        run_to_end(prepared);
        auto rendered = olvik::exports::render_region({document, layout, nullptr, nullptr, &store}, options);
        if (!rendered.ok()) {
            std::fprintf(stderr, "render failed: %s\n", rendered.error().c_str());
            return 1;
        }
        picture = std::move(rendered).value();
    } else {
        bool alone = std::find(arguments.begin(), arguments.end(), "--alone") != arguments.end();
        auto task = olvik::exports::render(olvik::exports::RenderSource{design, {}, {}}, node, scale, alone);
        auto& rendered = run_to_end(task);
        if (!rendered.ok()) {
            std::fprintf(stderr, "render failed: %s\n", rendered.error().c_str());
            return 1;
        }
        picture = std::move(rendered.value().picture);
        // `render` reports its own scale, which is printed in place of the one asked for. The
        // region path keeps the requested scale.
        used = rendered.value().scale;
    }
    if (!save_png(picture, arguments[1])) {
        std::fprintf(stderr, "olvik-probe: cannot write %s\n", arguments[1].c_str());
        return 1;
    }
    std::printf("%u %u %g\n", picture.width, picture.height, double(used));
    return 0;
}

// The exit code says whether the comparison ran, not whether the pictures match; differences show
// only in the JSON.
int run_compare(const Arguments& arguments) {
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: olvik-probe compare A.png B.png --threshold T [--overlay OUT.png]\n");
        return 2;
    }
    bool ok_a = false, ok_b = false;
    olvik::RgbaImage a = load_png(arguments[0], ok_a), b = load_png(arguments[1], ok_b);
    if (!ok_a || !ok_b) {
        // Names the first picture when both fail to load.
        std::fprintf(stderr, "olvik-probe: cannot read %s\n", (ok_a ? arguments[1] : arguments[0]).c_str());
        return 1;
    }
    float threshold = number(option(arguments, "--threshold").value_or("0.1")).value_or(0.1f);
    // `a` is given up here and must not be read afterwards; `b` is still whole.
    olvik::compare::Comparison result = olvik::compare::diff(std::move(a), b, threshold);
    if (auto overlay = option(arguments, "--overlay")) save_png(result.overlay, *overlay);
    // Seventeen significant digits are enough to read a double back exactly.
    std::printf("{\"differing_share\": %.17g, \"mean_difference\": %.17g", result.differing_share, result.mean_difference);
    // Without bounds the key is left out instead of being written as null, so a reader has to test
    // for it.
    if (result.bounds) {
        std::printf(", \"bounds\": [%u, %u, %u, %u]", result.bounds->x, result.bounds->y, result.bounds->w, result.bounds->h);
    }
    std::printf(", \"regions\": %zu}\n", result.regions.size());
    return 0;
}

// A file that can't be opened also ends up here as false, since writing to a failed stream does
// nothing.
bool write_bytes(const std::string& path, const char* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(data, std::streamsize(size));
    return bool(out);
}

int run_encode(const Arguments& arguments) {
    auto format = option(arguments, "--format");
    // The format must match exactly, so "jpeg" is a usage error. This also lets the choice further
    // down treat everything but "png" as JPG.
    if (arguments.size() < 2 || !format || (*format != "png" && *format != "jpg")) {
        std::fprintf(stderr, "usage: olvik-probe encode IN.png OUT --format png|jpg\n");
        return 2;
    }
    bool ok = false;
    olvik::RgbaImage picture = load_png(arguments[0], ok);
    if (!ok) {
        std::fprintf(stderr, "olvik-probe: cannot read %s\n", arguments[0].c_str());
        return 1;
    }
    auto bytes = olvik::exports::encode(std::move(picture), *format == "png" ? olvik::exports::Format::Png
                                                                              : olvik::exports::Format::Jpg);
    if (!bytes.ok()) {
        std::fprintf(stderr, "encode failed: %s\n", bytes.error().c_str());
        return 1;
    }
    if (!write_bytes(arguments[1], reinterpret_cast<const char*>(bytes.value().data()), bytes.value().size())) {
        std::fprintf(stderr, "olvik-probe: cannot write %s\n", arguments[1].c_str());
        return 1;
    }
    return 0;
}

// Selects layers by cell, starts the copy and waits for its notice, then reads the picture back
// from the clipboard, so the bytes written are those another program would be offered.
int run_copy_png(const Arguments& arguments) {
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: olvik-probe copy-png FILE.html OUT.png --select CELL... [--scale S]\n");
        return 2;
    }
    std::ifstream in(arguments[0], std::ios::binary);
    std::stringstream html;
    html << in.rdbuf();
    auto page = olvik::testing::lay_out_page(html.str());
    // A file that didn't open is caught only here, after an attempt to lay out empty text, and
    // shares its message with a failed layout.
    if (!in || !page.ok()) {
        std::fprintf(stderr, "olvik-probe: cannot lay out %s\n", arguments[0].c_str());
        return 1;
    }
    const design_core::Document& document = page.value()->document;
    std::vector<design_core::NodeId> selection;
    for (std::size_t i = 2; i < arguments.size(); ++i) {
        if (arguments[i] == "--select") {
            // Takes cells up to the next argument starting with "--". Cells that no element has
            // are skipped without a message.
            for (++i; i < arguments.size() && arguments[i].rfind("--", 0) != 0; ++i) {
                if (auto id = olvik::testing::find_cell(document, arguments[i])) selection.push_back(*id);
            }
            // Undoes one step for the outer loop's own increment. In `FILE OUT --select a b
            // --scale 2` the inner loop stops at index 5, this makes it 4, and the outer loop goes
            // on at 5, so an option right after the cells isn't passed over.
            --i;
        }
    }
    // The default is 2 here, where `render` uses 1.
    float scale = number(option(arguments, "--scale").value_or("2")).value_or(2);
    olvik::effects::EffectStore store;
    olvik::effects::EffectContext design(document, *page.value()->layout, store);
    QEventLoop loop;
    // Filled by the callback, and doubles as the sign that the copy has ended.
    std::optional<std::pair<olvik::NoticeKind, std::string>> notice;
    olvik::exports::copy_png(olvik::exports::RenderSource{design, {}, {}}, selection, scale,
                             [&](olvik::NoticeKind kind, std::string text) {
                                 notice.emplace(kind, std::move(text));
                                 loop.quit();
                             });
    // The callback may already have run inside `copy_png`, in which case the loop must not be
    // entered. With an empty selection and no notice the command ends here instead of waiting for
    // one.
    if (!notice) {
        if (selection.empty()) {
            std::fprintf(stderr, "nothing selected\n");
            return 1;
        }
        loop.exec();
    }
    std::printf("%s\n", notice->second.c_str());
    // The notice text is printed for every kind, but a kind other than Success exits 1 and leaves
    // the clipboard unread and OUT.png unwritten.
    if (notice->first != olvik::NoticeKind::Success) return 1;
    QByteArray png = QGuiApplication::clipboard()->mimeData()->data("image/png");
    if (!write_bytes(arguments[1], png.constData(), std::size_t(png.size()))) {
        std::fprintf(stderr, "olvik-probe: cannot write %s\n", arguments[1].c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// The public commands only wrap their `run_` functions, so that even a usage error is reported
// with an application in place.
int encode(const Arguments& arguments) { return application(run_encode, arguments); }
int copy_png(const Arguments& arguments) { return application(run_copy_png, arguments); }

int render(const Arguments& arguments) { return application(run_render, arguments); }
int compare(const Arguments& arguments) { return application(run_compare, arguments); }

}  // namespace probe
