/*
 * Declares the entry point that takes the `net` arguments as strings.
 */
#pragma once
// olvik-probe's `net` subcommands.
#include <string>
#include <vector>

namespace olvik::probe {
int net_command(const std::vector<std::string>& arguments);
}
