#pragma once
// `Field`: the inspector's value widget. A caption (may be empty), the text input, an optional unit
// after the value, all in the kit's field frame.
//
// Typing: Enter commits and hands the keyboard focus to the panel; leaving the input commits; Escape
// puts back the value shown before. A text the property refuses writes nothing and rings the Field in
// the danger colour, its tooltip saying why, until the text is edited.
// Scrubbing (when the Field has a spec): dragging the caption moves the value a step a pixel (Shift ×10,
// Alt ×0.1), all of one drag one undo step ("scrub"). Up and Down move it one step (Shift: ten), a run
// of presses one step ("step:{key}").

#include <functional>
#include <optional>
#include <string>

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include "app/inspector/fields.h"

namespace olvik::controls {
class FieldFrame;
}

namespace olvik::inspector {

class Caption;

// The focus and danger rings of the Fields inside a block (a section), drawn on a layer over the block
// so that they reach past the rows, which would clip them; also the focus ring of any control of the
// block marked by `ring_from_block`.
class FieldRings final : public QWidget {
  public:
    explicit FieldRings(QWidget* block);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
};

// A Tab stop with no room for the focus ring inside its own box (a popup, a row's small button): the
// ring layer of its block draws the kit's focus ring around it while it has the keyboard focus.
void ring_from_block(QWidget* control);

class Field : public QWidget {
    Q_OBJECT
  public:
    struct Behaviour {
        // Writes the text (with the merge key, when given); answers the refusal's message, or none when
        // written or when there was nothing to write.
        std::function<std::optional<std::string>(const QString& text, const std::optional<std::string>& merge_key)>
            commit;
        // The text the Field shows for the present state.
        std::function<QString()> read;
        // Scrubbing and stepping: how the value moves; none for neither.
        const FieldSpec* spec = nullptr;
        // The text a scrub or step starts from when the shown one holds no number (under "Mixed": the
        // first node's).
        std::function<QString()> first_read;
        // Told when the input takes the focus.
        std::function<void(QLineEdit*)> focused;
    };

    // `id`: the input's element id; `panel`: where Enter sends the keyboard focus.
    Field(const QString& caption, const QString& id, Behaviour behaviour, QWidget* panel, QWidget* parent = nullptr);
    ~Field() override;

    QLineEdit* input() const { return input_; }
    QWidget* caption() const;
    QString caption_text() const;
    QString id() const { return input_->objectName(); }

    // A second text after the value ("px", "%", "°"); empty for none.
    void set_unit(const QString& unit);
    // 55 % opacity, no scrubbing, the input switched off.
    void set_disabled(bool disabled);
    bool disabled() const { return disabled_; }
    // The danger ring and its message; none clears it.
    void set_error(const std::optional<QString>& message);
    std::optional<QString> error() const { return error_; }
    void set_placeholder(const QString& text);

    // Shows the read value, unless the input has the keyboard focus.
    void refresh();
    // Shows `text` unless the input has the keyboard focus.
    void show_value(const QString& text);

    // A scrub from the caption: `dx` pixels moved with the modifiers held (used by the caption).
    void scrub_begin();
    void scrub_move(double dx, Qt::KeyboardModifiers modifiers);
    void scrub_end();
    bool scrubbing() const { return scrub_.has_value(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void commit(const std::optional<std::string>& merge_key);
    // Moves the value by `delta` and writes it with `merge_key`.
    void move_by(float delta, const std::string& merge_key);
    QString start_text() const;
    // The rings' layer of the block this Field is in draws again.
    void rings_changed();
    controls::FieldFrame* frame() const { return frame_; }
    friend class FieldRings;

    Behaviour behaviour_;
    QPointer<QWidget> panel_;
    controls::FieldFrame* frame_;
    Caption* caption_;
    QLineEdit* input_;
    QWidget* unit_;
    bool disabled_ = false;
    std::optional<QString> error_;
    // The text last shown or committed: leaving the input with it writes nothing again.
    QString settled_;
    struct Scrub {
        QString start;
        double moved = 0;  // in steps
        QString last;
    };
    std::optional<Scrub> scrub_;
};

}  // namespace olvik::inspector
