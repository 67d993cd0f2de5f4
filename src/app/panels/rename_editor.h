#pragma once
// The in-place rename of a side panel's row (a layer's, a page's): a frameless single-line input over the
// row's name. Return or Enter (with any modifier) and the loss of focus end it, once; there is no cancel,
// leaving the input keeps what was typed. The panel that opened it is told, takes the text with
// `finish` and writes it.

#include <functional>
#include <string>

#include <QLineEdit>

namespace olvik::panels {

class RenameEditor final : public QLineEdit {
  public:
    // `ended`: told once, when the rename ends.
    RenameEditor(QWidget* parent, const QString& id, const QFont& font, const QString& text,
                 std::function<void()> ended);

    // Shows it focused, all its text selected.
    void open();
    // The typed text; the editor hides (its loss of focus ends nothing more) and goes later.
    std::string finish();

  protected:
    void keyPressEvent(QKeyEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

  private:
    void end();

    std::function<void()> ended_;
    bool finished_ = false;
};

}  // namespace olvik::panels
