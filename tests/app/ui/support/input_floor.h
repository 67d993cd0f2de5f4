#pragma once
// The floor under every window benchmark: a click on a stock QPushButton in a 1440×900 window, through
// the window as the harness gives it, to the end of the button's repaint. Window benchmarks print it
// from the same run and set their targets as multiples of it.

#include <vector>

namespace olvik::ui_test {

// `samples` click-to-repaint times in milliseconds, in the order measured.
std::vector<double> input_floor_samples(int samples = 200);

double median(std::vector<double> values);

}  // namespace olvik::ui_test
