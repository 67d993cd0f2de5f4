#pragma once
// Pictures a reviewer can open: `shoot` writes a window's picture (its popups, menus and tooltips
// composed in) as a PNG under build/ui-shots/<suite>/<test>/ and lists the folder's pictures in an
// index.html beside them.

#include <filesystem>
#include <string>

class QWidget;

namespace olvik::ui_test {

// The folder of the running test: build/ui-shots/<suite>/<test>/.
std::filesystem::path shots_folder();

// Writes `name`.png for the running test and answers its path.
std::filesystem::path shoot(QWidget* widget, const std::string& name);
// The same into a given folder.
std::filesystem::path shoot_into(const std::filesystem::path& folder, QWidget* widget,
                                 const std::string& name);

}  // namespace olvik::ui_test
