#pragma once
// The application icon: one PNG of 1024 by 1024 pixels held in the executable, made into one shared
// image on first use; every later use gets that same image. The Home page and the window system show it.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include <QIcon>

namespace olvik::app_icon {

// A picture as the toolkit keeps it before decoding: its format, its bytes and an id derived from them.
struct Image {
    std::string_view format;
    std::span<const std::uint8_t> bytes;
    std::uint64_t id = 0;
};

class SharedImage {
  public:
    const std::shared_ptr<const Image>& get() const;
    const Image& operator*() const { return *get(); }
    const Image* operator->() const { return get().get(); }
};

inline constexpr SharedImage IMAGE{};

// The icon for the window system, decoded from IMAGE.
QIcon window_icon();

}  // namespace olvik::app_icon
