#pragma once
// The kit at a glance: a swatch for every theme role and `AppPalette` field, every interface icon, each
// control in each of its states, and a line edit. Built anew after each `palette::apply`.

#include <QWidget>

#include <string>
#include <vector>

namespace olvik::testing {

// The gallery's window. Its sliders and switches are driven as their callers drive them: each handler's
// answer is stored and drawn. The log holds every handler call ("slider-a 0.6 commit"), and the keys and
// wheel turns that reach the window itself ("key a", "wheel").
class Gallery final : public QWidget {
  public:
    Gallery();
    std::vector<std::string> log;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

QWidget* make_gallery();

}  // namespace olvik::testing
