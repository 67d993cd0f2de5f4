/*
 * Wraps the embedded PNG as one shared image, identified by a hash of its bytes, and decodes it
 * for the window icon.
 */
#include "app/look/app_icon.h"

#include <QImage>
#include <QPixmap>

#include "app/assets/embedded.h"
#include "design-core/base/hash.h"

namespace olvik::app_icon {

const std::shared_ptr<const Image>& SharedImage::get() const {
    static const std::shared_ptr<const Image> image = [] {
        const std::span<const std::uint8_t> png = assets::embedded::app_icon_png();
        return std::make_shared<const Image>(Image{"png", png, design_core::siphash13(png)});
    }();
    return image;
}

QIcon window_icon() {
    // Only the encoded image is shared; each call decodes it again.
    const Image& image = *IMAGE;
    return QIcon(QPixmap::fromImage(QImage::fromData(image.bytes.data(), int(image.bytes.size()), "PNG")));
}

}  // namespace olvik::app_icon
