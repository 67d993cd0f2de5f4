#pragma once
// libtiff reading from bytes in memory, with its warnings silenced and its last error kept.

#include <tiffio.h>

#include <cstdint>
#include <span>
#include <string>

namespace olvik::images {

class TiffMemory {
  public:
    explicit TiffMemory(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // A handle to close with TIFFClose, or null with `error()` set.
    TIFF* open();
    const std::string& error() const { return error_; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::uint64_t at_ = 0;
    std::string error_;
    friend struct TiffCallbacks;
};

}  // namespace olvik::images
