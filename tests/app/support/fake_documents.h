#pragma once
// A documents list for tests and the probe: tabs and windows as records, notices and window changes
// logged, the unlock dialog an UnlockAttempt that the test (or a scripted key) answers, the file
// dialog a fixed answer.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/keys/keyring.h"
#include "app/kit/window_side.h"
#include "app/onboarding/unlock_attempt.h"

namespace olvik::testing {

class FakeDocuments : public DocumentsSide, public std::enable_shared_from_this<FakeDocuments> {
  public:
    struct Tab {
        std::uint64_t id = 0;
        int window = 0;
        EditorHandle editor;
    };
    struct Notice {
        int window = 0;  // 0: no window had it
        NoticeKind kind = NoticeKind::Plain;
        std::string text;
        std::string action;         // the action's label; empty: none
        std::function<void()> act;  // what the action does
        bool withdrawn = false;     // taken back by whoever showed it
    };
    // One unlock dialog the opener asked for.
    struct Unlock {
        std::string name;
        std::shared_ptr<onboarding::UnlockAttempt> attempt;
        int window = 0;  // the window it shows in
    };

    std::vector<Tab> tabs;
    int windows = 0;                         // windows open; 0 until one is opened
    int front = 0;                           // the front window
    std::optional<std::uint64_t> front_tab;  // the tab showing in the front window; nothing: Home
    std::uint64_t next_id = 0;
    bool windows_can_open = true;
    std::vector<Notice> notices;
    // The notices showing: neither withdrawn nor closed.
    std::vector<const Notice*> showing() const;
    std::vector<std::string> log;  // "new d1", "activate d1", "unlock “Card.olvik”"
    std::vector<Unlock> unlocks;
    // Called with each new unlock dialog; the test submits keys or cancels there or later.
    std::function<void(Unlock&)> on_unlock;
    keys::Keyring* keyring = nullptr;       // what "remember" stores into
    std::vector<std::string> chosen_files;  // the file dialog's answer
    std::vector<std::string> prompts;       // the messages of the windows' prompts
    std::optional<int> prompt_answer;       // how every prompt is answered; nothing: closed unanswered
    std::shared_ptr<WindowSide> window(int number);

    // A window with Home in front.
    int open_window();
    const Tab* find(std::uint64_t id) const;

    std::optional<DocTab> open_doc_for(std::string_view path) override;
    std::optional<DocTab> active() override;
    std::optional<DocTab> new_document() override;
    void activate(const DocTab& tab) override;
    void notify(const DocTab* in, NoticeKind kind, std::string text) override;
    std::optional<async::OneshotReceiver<UnlockAnswer>> ask_unlock(
        const DocTab* host, std::string name,
        std::shared_ptr<const std::vector<std::uint8_t>> sealed) override;
    async::OneshotReceiver<std::vector<std::string>> choose_files() override;

  private:
    DocTab doc(const Tab& tab);
};

}  // namespace olvik::testing
