/*
 * Stands in for the application's document list by keeping tabs, notices, prompts and unlock
 * dialogs as plain records in one FakeDocuments object. Windows are just numbers: opening one
 * raises the count, and the handles given out with each tab look their state up in the shared list
 * through a weak pointer. Opening, activating and unlocking also append to the log, so a test can
 * check their order. The list must be owned by a shared_ptr before it hands out windows, or those
 * windows find no list and report themselves closed.
 */
#include "fake_documents.h"

#include "app/documents/open.h"

namespace olvik::testing {

namespace {

class FakeWindow final : public WindowSide {
  public:
    FakeWindow(std::weak_ptr<FakeDocuments> list, int number) : list_(std::move(list)), number_(number) {}
    bool alive() const override {
        // Numbers start at 1 and the count is the highest one open, so with windows at 2, window 2
        // is alive and window 3 is not. Lowering the count closes the highest numbers first.
        auto list = list_.lock();
        return list && number_ <= list->windows;
    }
    void notify(NoticeKind kind, std::string text) override {
        if (auto list = list_.lock()) list->notices.push_back({number_, kind, std::move(text)});
    }
    void notify_with(NoticeKind kind, std::string text, NoticeAction action) override {
        if (auto list = list_.lock())
            list->notices.push_back({number_, kind, std::move(text), std::move(action.label), std::move(action.run)});
    }
    void withdraw(std::string_view text) override {
        // Marks every notice with this text in this window but keeps the records, so a test can
        // still see what was shown.
        auto list = list_.lock();
        if (!list) return;
        for (FakeDocuments::Notice& notice : list->notices)
            if (notice.window == number_ && notice.text == text) notice.withdrawn = true;
    }
    void prompt(PromptLevel, std::string message, std::string, std::vector<std::string>,
                std::function<void(std::optional<int>)> answered) override {
        // The callback runs before prompt returns, so callers must be ready for an immediate
        // answer. If the list is gone it still runs, with no choice.
        auto list = list_.lock();
        if (list) list->prompts.push_back(std::move(message));
        answered(list ? list->prompt_answer : std::nullopt);
    }
    bool is_open(std::string_view path) const override {
        auto list = list_.lock();
        return list && list->open_doc_for(path).has_value();
    }
    void redraw_all() override {}

  private:
    std::weak_ptr<FakeDocuments> list_;
    int number_;
};

}  // namespace

std::shared_ptr<WindowSide> FakeDocuments::window(int number) {
    return std::make_shared<FakeWindow>(weak_from_this(), number);
}

std::vector<const FakeDocuments::Notice*> FakeDocuments::showing() const {
    // The pointers refer into notices and go stale once another notice is added.
    std::vector<const Notice*> out;
    for (const Notice& notice : notices)
        if (!notice.withdrawn) out.push_back(&notice);
    return out;
}

int FakeDocuments::open_window() {
    front = ++windows;
    front_tab.reset();
    log.push_back("window " + std::to_string(front));
    return front;
}

const FakeDocuments::Tab* FakeDocuments::find(std::uint64_t id) const {
    for (const Tab& tab : tabs)
        if (tab.id == id) return &tab;
    return nullptr;
}

DocTab FakeDocuments::doc(const Tab& tab) {
    return DocTab{tab.id, tab.editor, window(tab.window)};
}

std::optional<DocTab> FakeDocuments::open_doc_for(std::string_view path) {
    // Tabs without a path can't match; the first matching tab wins.
    for (const Tab& tab : tabs)
        if (tab.editor->path && documents::same_document_file(tab.editor->path->string(), path))
            return doc(tab);
    return std::nullopt;
}

std::optional<DocTab> FakeDocuments::active() {
    if (!front_tab) return std::nullopt;
    const Tab* tab = find(*front_tab);
    // A remembered tab counts only while its window is in front.
    if (tab == nullptr || tab->window != front) return std::nullopt;
    return doc(*tab);
}

std::optional<DocTab> FakeDocuments::new_document() {
    if (windows == 0) {
        if (!windows_can_open) return std::nullopt;
        open_window();
    }
    // The id is raised before use, so the first document is d1.
    Tab tab{++next_id, front, Editor::create(EditorSetup{std::vector<std::string>{}})};
    tabs.push_back(tab);
    front_tab = tab.id;
    log.push_back("new d" + std::to_string(tab.id));
    return doc(tab);
}

void FakeDocuments::activate(const DocTab& tab) {
    const Tab* found = find(tab.id);
    if (found == nullptr) return;
    front = found->window;
    front_tab = found->id;
    log.push_back("activate d" + std::to_string(found->id));
}

void FakeDocuments::notify(const DocTab* in, NoticeKind kind, std::string text) {
    const Tab* tab = in ? find(in->id) : nullptr;
    // A null or unknown tab falls back to the front window; with none open, front is 0 and the
    // notice is dropped.
    const int number = tab ? tab->window : front;
    if (number == 0) return;
    notices.push_back({number, kind, std::move(text)});
}

std::optional<async::OneshotReceiver<FakeDocuments::UnlockAnswer>> FakeDocuments::ask_unlock(
    const DocTab* host, std::string name, std::shared_ptr<const std::vector<std::uint8_t>> sealed) {
    int window = front;
    if (host != nullptr) {
        const Tab* tab = find(host->id);
        if (tab == nullptr) return std::nullopt;
        window = tab->window;
    } else if (windows == 0) {
        if (!windows_can_open) return std::nullopt;
        window = open_window();
    }
    if (window == 0 || window > windows) return std::nullopt;
    auto [sender, receiver] = async::oneshot<UnlockAnswer>();
    // std::function needs a copyable callback, so the sender sits behind a shared pointer.
    // Resetting it after the first answer makes later calls do nothing.
    auto answer = std::make_shared<std::optional<async::OneshotSender<UnlockAnswer>>>(std::move(sender));
    log.push_back("unlock \u201c" + name + "\u201d");
    unlocks.push_back({name,
                       onboarding::UnlockAttempt::make(name, std::move(sealed), keyring,
                                                       [answer](UnlockAnswer unlocked) {
                                                           if (*answer) std::move(**answer).send(std::move(unlocked));
                                                           answer->reset();
                                                       }),
                       window});
    // Runs after the dialog is recorded and may answer at once; the reply then waits in the
    // receiver.
    if (on_unlock) on_unlock(unlocks.back());
    // A structured binding isn't moved implicitly on return, hence the explicit move.
    return std::move(receiver);
}

async::OneshotReceiver<std::vector<std::string>> FakeDocuments::choose_files() {
    auto [sender, receiver] = async::oneshot<std::vector<std::string>>();
    // Answered before the caller gets the receiver. The list is copied, so later calls give the
    // same files.
    std::move(sender).send(chosen_files);
    return std::move(receiver);
}

}  // namespace olvik::testing
