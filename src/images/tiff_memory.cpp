/*
 * Lets libtiff read a byte span as if it were a file. `open` hands libtiff a set of callbacks with
 * the object itself as their handle, and these share its read position and its last error text.
 * The object and its bytes must therefore stay in place until the TIFF handle is closed.
 */
#include "images/tiff_memory.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace olvik::images {

struct TiffCallbacks {
    static tsize_t read(thandle_t handle, tdata_t data, tsize_t size) {
        auto& memory = *static_cast<TiffMemory*>(handle);
        // A seek may have gone past the end; clamping the position first makes the remainder 0
        // there instead of wrapping to a huge unsigned number.
        const std::uint64_t left =
            memory.bytes_.size() - std::min<std::uint64_t>(memory.at_, memory.bytes_.size());
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, static_cast<std::uint64_t>(size)));
        if (count > 0) std::memcpy(data, memory.bytes_.data() + memory.at_, count);
        memory.at_ += count;
        return static_cast<tsize_t>(count);
    }
    static tsize_t write(thandle_t, tdata_t, tsize_t) { return 0; }
    // Moves without a bounds check, since `read` copes with a position past the end.
    static toff_t seek(thandle_t handle, toff_t offset, int whence) {
        auto& memory = *static_cast<TiffMemory*>(handle);
        std::uint64_t base = whence == SEEK_CUR ? memory.at_ : whence == SEEK_END ? memory.bytes_.size() : 0;
        memory.at_ = base + offset;
        return memory.at_;
    }
    // The bytes belong to the caller, so closing releases nothing.
    static int close(thandle_t) { return 0; }
    static toff_t size(thandle_t handle) { return static_cast<TiffMemory*>(handle)->bytes_.size(); }
    // Keeps the latest message, cut to 511 characters. The non-zero result tells libtiff not to
    // call its global handler as well.
    static int error(TIFF*, void* user, const char*, const char* format, va_list arguments) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        if (user != nullptr) static_cast<TiffMemory*>(user)->error_ = text;
        return 1;
    }
    static int warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }
};

TIFF* TiffMemory::open() {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, &TiffCallbacks::error, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &TiffCallbacks::warning, this);
    // In the mode, "r" reads and "m" turns off memory mapping, which is why the two mapping
    // callbacks can be null.
    TIFF* tiff = TIFFClientOpenExt("memory", "rm", this, &TiffCallbacks::read, &TiffCallbacks::write,
                                   &TiffCallbacks::seek, &TiffCallbacks::close, &TiffCallbacks::size, nullptr,
                                   nullptr, options);
    TIFFOpenOptionsFree(options);
    if (tiff == nullptr && error_.empty()) error_ = "not a readable TIFF file";
    return tiff;
}

}  // namespace olvik::images
