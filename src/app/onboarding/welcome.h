#pragma once
// The first-run welcome: a short modal introduction over a window, shown when the program starts and the
// welcome was never finished. It says what Olvik is, sets up the document key (the embedded key set-up
// view, only while no key is stored), asks where designs are kept and whether updates install
// themselves, and invites the person to connect an agent. It writes `local_first` and `auto_update` when
// the storage step is left and `onboarded` when it is finished, nothing else. Steps only go forward; it
// closes only through its own buttons. UI thread only.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/async/oneshot.h"
#include "app/kit/window_root.h"

class QLabel;

namespace olvik::controls {
class Switch;
}

namespace olvik::welcome {

enum class Step : std::uint8_t { Intro = 0, Key = 1, Saving = 2, Agents = 3 };

// The step's title ("Welcome to Olvik", …).
const char* title_of(Step step);

// The embedded key set-up view as the key step makes it, with the signal it sends once it is done
// (true: a key was stored; false: skipped or failed). The program's is `onboarding::KeySetup::embedded`;
// tests give a fake.
struct KeyView {
    QWidget* view = nullptr;
    async::OneshotReceiver<bool> done;
};
using KeyViewMaker = std::function<KeyView(kit::WindowRoot& window)>;

// The welcome's end: fired once by "Start Designing" or "Connect an Agent…".
struct Finished {};

class StorageCard;
class StepMarks;

class Welcome final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 480;

    // Shows the welcome in a modal dialog of `window` at `step`; the receiving end of its end signal,
    // which callers may drop at once. `make_key_view` null: the program's key set-up view.
    static async::OneshotReceiver<Finished> open(Step step, kit::WindowRoot& window, KeyViewMaker make_key_view = {});

    // Shows `step` (the key step makes the embedded key view the first time).
    void go(Step step);
    // Leaves the step shown: writes the storage choice when leaving the storage step, then shows the next
    // step of `steps`, or finishes.
    void next();
    // Marks onboarding done, closes the welcome's dialog and fires the end signal.
    void finish();
    // "Connect an Agent…": finishes and opens the agent connection dialog on the same window.
    void connect_agent();

    const std::vector<Step>& steps() const { return steps_; }
    Step step() const { return step_; }
    bool cloud() const { return cloud_; }
    bool auto_update() const { return auto_update_; }
    QWidget* key_setup() const { return key_setup_.data(); }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    Welcome(kit::WindowRoot& window, std::vector<Step> steps, async::OneshotSender<Finished> done, bool cloud,
            bool auto_update, KeyViewMaker make_key_view);

    // Builds the step's content in place of the last one.
    void render();
    QWidget* intro();
    QWidget* saving();
    // A step's button row: the secondary (plain) button when given, then the primary (accent) one.
    QWidget* buttons(std::optional<std::pair<QString, QString>> secondary, std::pair<QString, QString> primary);
    void choose_storage(bool cloud);

    QPointer<kit::WindowRoot> window_;
    kit::DialogHandle dialog_;
    std::vector<Step> steps_;
    QPointer<QWidget> key_setup_;
    std::optional<async::OneshotSender<Finished>> done_;
    bool cloud_;
    bool auto_update_;
    Step step_ = Step::Intro;
    KeyViewMaker make_key_view_;

    StepMarks* marks_;
    QLabel* title_;
    QLabel* subtitle_;
    QPointer<QWidget> content_;
    std::vector<StorageCard*> cards_;
    QPointer<controls::Switch> switch_;
};

}  // namespace olvik::welcome
