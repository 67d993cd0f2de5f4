/*
 * Grabs a widget's picture, saves it as a PNG and rebuilds the HTML index of its folder. The
 * folder comes from the running test's suite and name, or from the caller; both ways end in
 * shoot_into. No state is kept between calls: the index is made from what lies in the folder.
 */
#include "shoot.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "app/kit/grab.h"
#include "design-core/base/check.h"
#include "environment.h"

namespace olvik::ui_test {

namespace {

// Works character by character in one pass, so an ampersand it has written is not escaped again.
// Single quotes stay as they are, so attributes filled with the result must use double quotes.
std::string html_escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Rewrites the index from scratch, so pictures left from earlier runs are listed too. Directory
// order is unspecified, hence the sort.
void write_index(const std::filesystem::path& folder) {
    std::vector<std::string> pictures;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".png") pictures.push_back(entry.path().filename().string());
    }
    std::sort(pictures.begin(), pictures.end());
    std::ofstream out(folder / "index.html");
    out << "<!doctype html>\n<meta charset=\"utf-8\">\n<title>" << html_escaped(folder.filename().string())
        << "</"
           "title>\n<style>body{font-family:sans-serif;background:#888}figure{display:inline-block;margin:"
           "8px}"
           "img{background:repeating-conic-gradient(#ccc 0 25%,#fff 0 50%) 0 0/16px 16px}</style>\n";
    for (const std::string& picture : pictures) {
        out << "<figure><img src=\"" << html_escaped(picture) << "\"><figcaption>" << html_escaped(picture)
            << "</figcaption></figure>\n";
    }
}

}  // namespace

std::filesystem::path shots_folder() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path folder = OLVIK_UI_SHOTS;
    // Pictures in the system's font sit apart from the pinned font's.
    if (system_font()) folder /= "system-font";
    // GoogleTest gives null when no test is running, for example when a script takes the picture.
    if (test == nullptr) return folder / "no-test";
    std::string name = test->name();
    // Parameterised tests have slashes in their names, which would nest folders: Sizes/0 becomes
    // Sizes-0.
    std::replace(name.begin(), name.end(), '/', '-');
    std::string suite = test->test_suite_name();
    std::replace(suite.begin(), suite.end(), '/', '-');
    return folder / suite / name;
}

std::filesystem::path shoot(QWidget* widget, const std::string& name) {
    return shoot_into(shots_folder(), widget, name);
}

// An existing folder is fine, and a repeated name overwrites its picture. The index is written
// after the save so that it includes the new file.
std::filesystem::path shoot_into(const std::filesystem::path& folder, QWidget* widget,
                                 const std::string& name) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / (name + ".png");
    const QImage picture = kit::grab_window(widget);
    OLVIK_CHECK(picture.save(QString::fromStdString(path.string()), "PNG"), "a UI shot written");
    write_index(folder);
    return path;
}

}  // namespace olvik::ui_test
