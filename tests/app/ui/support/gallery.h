#pragma once
// The kit at a glance: a swatch for every theme role and `AppPalette` field, every interface icon, each
// control in each of its states, and a line edit. Built anew after each `palette::apply`.

#include <QWidget>

namespace olvik::testing {

QWidget* make_gallery();

}  // namespace olvik::testing
