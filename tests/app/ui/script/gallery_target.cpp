// The `gallery` target: the kit at a glance, in the appearance --appearance gives. `slider ID MIN MAX
// STEP VALUE` and `switch ID ON` set what the gallery, as the controls' caller, gives them; `dump log`
// lists the handler calls and the keys and wheel turns that reached the gallery itself.
#include <charconv>

#include "app/controls/slider.h"
#include "app/controls/switch.h"
#include "gallery.h"
#include "script.h"

namespace olvik::ui_script {
namespace {

// Refuses text with anything after the number, since the parse has to stop exactly at the end:
// "1.5px" stops at the "p" and is an error, and so is "+1", because from_chars takes no plus sign.
// "nan" is accepted, so a script can hand a control a value that is not a number.
Result<float> parse_float(const std::string& text) {
    float value = 0;
    const auto end = text.data() + text.size();
    if (text == "nan") return std::numeric_limits<float>::quiet_NaN();
    if (std::from_chars(text.data(), end, value).ptr != end) return design_core::err("not a number: \"" + text + "\"");
    return value;
}

// Fails in two ways with separate messages: the lookup's own error is passed on, and a widget of
// another class is refused by the cast. The pointer in a good result is never null, so callers use
// it without a check.
template <typename Control>
Result<Control*> control(const std::string& id) {
    Result<QWidget*> found = element(id);
    if (!found.ok()) return design_core::err(found.error());
    auto* typed = dynamic_cast<Control*>(found.value());
    if (typed == nullptr) return design_core::err("\"" + id + "\" is not that kind of control");
    return typed;
}

// All four numbers are parsed before the slider is touched, so a bad last number leaves its range
// and value as they were. The range goes in ahead of the value.
const StepRegistration slider_step(
    "slider", "slider ID MIN MAX STEP VALUE", [](Run&, const Args& args) -> Result<Json> {
        if (args.size() != 5) return design_core::err("usage: slider ID MIN MAX STEP VALUE");
        Result<controls::Slider*> slider = control<controls::Slider>(args[0]);
        if (!slider.ok()) return design_core::err(slider.error());
        float numbers[4];
        for (int i = 0; i < 4; ++i) {
            Result<float> parsed = parse_float(args[i + 1]);
            if (!parsed.ok()) return design_core::err(parsed.error());
            numbers[i] = parsed.value();
        }
        slider.value()->set_range(numbers[0], numbers[1], numbers[2]).set_value(numbers[3]);
        return Json(nullptr);
    });

const StepRegistration switch_step("switch", "switch ID ON", [](Run&, const Args& args) -> Result<Json> {
    // Only the exact words pass, so the comparison with "on" below can take everything else as
    // "off".
    if (args.size() != 2 || (args[1] != "on" && args[1] != "off")) return design_core::err("usage: switch ID on|off");
    Result<controls::Switch*> toggle = control<controls::Switch>(args[0]);
    if (!toggle.ok()) return design_core::err(toggle.error());
    toggle.value()->set_on(args[1] == "on");
    return Json(nullptr);
});

const TargetRegistration gallery_target(Target{
    "gallery",
    "a swatch for every colour of the palette, every interface icon, every control in each state",
    [](Run&) -> std::unique_ptr<QWidget> { return std::unique_ptr<QWidget>(testing::make_gallery()); },
    {{"log",
      [](Run& run, const Args&) -> Result<Json> {
          // Reads the log as it stands and doesn't clear it, so a later dump repeats the earlier
          // lines.
          auto* gallery = dynamic_cast<testing::Gallery*>(run.window);
          if (gallery == nullptr) return design_core::err("the window is not the gallery");
          Json lines = Json::array();
          for (const std::string& line : gallery->log) lines.push_back(line);
          return lines;
      }}},
});

}  // namespace
}  // namespace olvik::ui_script
