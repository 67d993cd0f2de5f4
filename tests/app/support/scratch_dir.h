#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace olvik::testing {

// An empty folder of this test process's own under the temporary folder,
// emptied again if an earlier run left it behind.
inline std::filesystem::path scratch_dir(std::string_view name) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("olvik-" + std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace olvik::testing
