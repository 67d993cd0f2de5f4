#pragma once
// Our boxes against headless Chromium's: pages laid out by a node script that prints, for each page, its
// named boxes as [x, y, width, height], and our named boxes compared with them.

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "design-core/base/geometry.h"

namespace olvik::testing {

// A page's named boxes, relative to its box named "root".
using NamedBoxes = std::vector<std::pair<std::string, design_core::Rect>>;

// The script's answer for `pages`, one object per page; a test failure and nothing when it fails.
std::optional<nlohmann::json> chromium_boxes(const QString& script, const std::vector<QString>& pages);

// Each of `ours` within 0.5 px of the box of that name in `theirs` (relative to its "root"), a position past
// the end of the layout range taken where Chromium reports it; `page` names the page in failures.
void expect_boxes_near(const nlohmann::json& theirs, const NamedBoxes& ours, const std::string& page);

}  // namespace olvik::testing
