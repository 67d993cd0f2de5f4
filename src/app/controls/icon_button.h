#pragma once
// The small ghost icon button of the tool bar, the panel toggles and the panels' add buttons.

#include <string>
#include <string_view>

#include <QString>
#include <QToolButton>

namespace olvik::controls {

// A small ghost icon button: no surface until hovered or pressed; a selected one is filled with the
// accent blue. Checkable, but only `set_selected` changes its state: a click reports itself and leaves
// the state to whoever owns it. A Tab stop (a click never takes the focus): the kit's focus ring shows
// while focused, and Space or Enter presses it.
class IconButton final : public QToolButton {
  public:
    // `size`: the button's side; its icon is 16 px from 28 up, else 14.
    IconButton(const QString& id, std::string_view icon, int size, QWidget* parent = nullptr);
    void set_selected(bool selected);
    // The icon's colour at rest: the text colour, else the muted text colour.
    void set_strong(bool strong);

  protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void nextCheckState() override {}

  private:
    std::string icon_;
    bool strong_ = true;
};

}  // namespace olvik::controls
