// The standalone HTML export's build with 20 MiB of pictures (one picture source of 20 MiB whose PNG header
// is real and whose body is noise) against libsodium's base64 of the same bytes, which the build's data
// URL costs at least. Target: the build at most twice the base64.

#include <benchmark/benchmark.h>

#include <sodium.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/export/html_export.h"
#include "design-core/document/document.h"

namespace {

using namespace olvik;

// 20 × 1,048,576 = 20,971,520 bytes.
constexpr std::size_t kSize = 20u << 20;

// The buffer is built on the first call and shared afterwards, so both benchmarks encode the very
// same bytes and a further call costs only a pointer copy.
std::shared_ptr<const std::vector<std::uint8_t>> picture_bytes() {
    static const auto bytes = [] {
        std::vector<std::uint8_t> out(kSize);
        const std::uint8_t header[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                       0, 0, 0x10, 0, 0, 0, 0x10, 0, 8, 6, 0, 0, 0};
        std::uint32_t state = 20;
        // A linear congruential generator, wrapping modulo 2^32, with a fixed seed: each run gets
        // the same noise. The top byte is taken because the low bits of such a generator repeat
        // quickly. The first step gives 595,480,765, whose top byte is 35.
        for (std::uint8_t& b : out) {
            state = state * 1103515245u + 12345u;
            b = std::uint8_t(state >> 24);
        }
        // Copied after the noise loop, which would otherwise overwrite it.
        std::memcpy(out.data(), header, sizeof header);
        return std::make_shared<const std::vector<std::uint8_t>>(std::move(out));
    }();
    return bytes;
}

void BM_BuildWith20MiBOfPictures(benchmark::State& state) {
    design_core::Document document;
    design_core::NodeId image = document.create("img", design_core::Style{}, design_core::Content::image("pictures/big.png"));
    document.attach(image, std::nullopt, std::nullopt, design_core::Point{0, 0});
    // Builds the buffer now, so that the first timed pass doesn't pay for it.
    picture_bytes();
    for (auto _ : state) {
        // build() is called on an rvalue and may consume the export, so a new one is filled in
        // each pass and its setup counts in the time.
        exports::HtmlExport exported;
        exported.document = document.snapshot_for_save();
        exported.font_family = "DejaVu Sans";
        exported.name = "Export";
        exported.images.push_back({"pictures/big.png", images::EmbedSource{images::EmbedSource::Kind::Bytes, picture_bytes(), ""}});
        std::string html = std::move(exported).build();
        benchmark::DoNotOptimize(html.data());
    }
    // Counts picture bytes going in, not HTML coming out, so the rate compares directly with the
    // base64 row.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kSize));
}
BENCHMARK(BM_BuildWith20MiBOfPictures)->Unit(benchmark::kMillisecond);

void BM_SodiumBase64(benchmark::State& state) {
    const auto bytes = picture_bytes();
    // The length includes padding and the closing NUL: 6,990,507 groups × 4 + 1 = 27,962,029.
    // Allocating once keeps it out of the loop.
    std::string out(sodium_base64_ENCODED_LEN(kSize, sodium_base64_VARIANT_ORIGINAL), '\0');
    for (auto _ : state) {
        sodium_bin2base64(out.data(), out.size(), bytes->data(), bytes->size(), sodium_base64_VARIANT_ORIGINAL);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kSize));
    state.SetLabel("libsodium/base64");
}
BENCHMARK(BM_SodiumBase64)->Unit(benchmark::kMillisecond);

}  // namespace
