// Decoding to BGRA against Pillow's open(f).convert('RGBA') (and resize(..., BILINEAR) for the oversized
// PNG) on the same files in the same run; an SVG of 2,000 × 1,000 with text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "images/decode.h"

namespace {

// The first call makes the test images and later calls return the remembered path, so the
// benchmarks share one folder. The shell's "||" runs the script when the largest PNG is not there
// yet; the other files are not looked at. After a change to what the script draws, delete the
// folder, or the old images are measured again.
const std::string& folder() {
    static const std::string path = [] {
        std::string dir = "/tmp/olvik-bench-images";
        std::system(("test -f " + dir +
                     "/20000x5000.png || " OLVIK_PILLOW_PYTHON " " OLVIK_IMAGES_PEER " make " + dir)
                        .c_str());
        return dir;
    }();
    return path;
}

// Binary mode keeps the bytes as they are on disk. The empty braces are the end-of-stream
// iterator, and a file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void BM_Decode(benchmark::State& state, const char* name) {
    // Read before the loop, so that neither making the images nor disk access counts towards
    // decoding.
    const auto bytes = read_all(folder() + "/" + name);
    for (auto _ : state) {
        auto decoded = olvik::images::decode(bytes);
        if (!decoded) state.SkipWithError(decoded.error().c_str());
        benchmark::DoNotOptimize(decoded);
    }
}

void BM_Pillow(benchmark::State& state, const char* name, const char* resize) {
    // `resize` goes in unquoted, so the shell splits it: "" adds no argument, while "16384 4096"
    // adds two.
    const std::string command = std::string(OLVIK_PILLOW_PYTHON " " OLVIK_IMAGES_PEER " time ") + folder() +
                                "/" + name + " 3 " + resize;
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        double seconds = 0;
        // The null test has to come first, since fscanf must not be given a null pipe. The script
        // prints one number in seconds, the unit SetIterationTime takes, and starting Python stays
        // out of the reported time.
        if (pipe == nullptr || std::fscanf(pipe, "%lf", &seconds) != 1)
            state.SkipWithError("Pillow did not answer");
        if (pipe != nullptr) pclose(pipe);
        state.SetIterationTime(seconds);
    }
}

BENCHMARK_CAPTURE(BM_Decode, jpeg_12mp, "12mp.jpg")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Pillow, jpeg_12mp, "12mp.jpg", "")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Decode, png_4k_alpha, "4k-alpha.png")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Pillow, png_4k_alpha, "4k-alpha.png", "")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Decode, webp_2000, "2000.webp")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Pillow, webp_2000, "2000.webp", "")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
// The iteration count is fixed because this image is large: 20,000 × 5,000 is 100 million pixels,
// or 400 MB at four bytes a pixel.
BENCHMARK_CAPTURE(BM_Decode, png_20000x5000_resized, "20000x5000.png")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
// Both sides shrink by the same factor: 16384 / 20000 and 4096 / 5000 are both 0.8192.
BENCHMARK_CAPTURE(BM_Pillow, png_20000x5000_resized, "20000x5000.png", "16384 4096")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

void BM_SvgWithText(benchmark::State& state) {
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000\" height=\"1000\"><rect width=\"2000\" "
        "height=\"1000\" fill=\"#eef\"/>";
    for (int row = 0; row < 20; ++row) {
        // Baselines are 46 units apart from y = 60, so the last one, row 19, is at 934 and still
        // inside the height of 1,000. The row number makes the lines differ from one another.
        svg +=
            "<text x=\"40\" y=\"" + std::to_string(60 + row * 46) +
            "\" font-family=\"DejaVu Sans\" font-size=\"36\">The quick brown fox jumps over the lazy dog " +
            std::to_string(row) + "</text>";
    }
    svg += "</svg>";
    const std::vector<std::uint8_t> bytes(svg.begin(), svg.end());
    for (auto _ : state) {
        auto decoded = olvik::images::decode(bytes);
        if (!decoded) state.SkipWithError(decoded.error().c_str());
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_SvgWithText)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
