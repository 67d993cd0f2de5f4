#pragma once
// The Component section, first of the sections: whether the first selected node is a main component
// (its count of instances and "Add Instance") or an instance (its main's name, "Main", "Reset" while it
// has overrides, "Detach"). Components live in node attributes; every button is one editor operation.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "design-core/document/document.h"

namespace olvik::inspector {
class Inspector;
class Section;
}  // namespace olvik::inspector

namespace olvik::inspector::component {

enum class Variant : std::uint8_t { None, Instance, Main, DeletedMain };

// What the section shows for the first node, by the first rule that applies: an instance whose main
// exists, a main, an instance of a main that is gone, or nothing.
struct Reading {
    Variant variant = Variant::None;
    std::string label;
    bool has_overrides = false;
};
Reading read_component(const design_core::Document& document, std::optional<design_core::NodeId> first);

// "Main component · no instances", "· 1 instance", "· {} instances".
std::string main_label(std::size_t instances);

// Builds the section into the inspector's body; it shows while the first node is a main or an instance.
Section* render_component(Inspector& inspector);

}  // namespace olvik::inspector::component
