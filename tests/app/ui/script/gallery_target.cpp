// The `gallery` target: the kit at a glance, in the appearance --appearance gives.
#include "gallery.h"
#include "script.h"

namespace olvik::ui_script {
namespace {

const TargetRegistration gallery_target(Target{
    "gallery",
    "a swatch for every colour of the palette, every interface icon, every control in each state",
    [](Run&) -> std::unique_ptr<QWidget> { return std::unique_ptr<QWidget>(testing::make_gallery()); },
    {},
});

}  // namespace
}  // namespace olvik::ui_script
