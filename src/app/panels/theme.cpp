#include "app/panels/theme.h"

namespace olvik::panels {

ThemePanel::ThemePanel(EditorHandle editor, QPointer<QWidget> focus, QWidget* window, QWidget* parent)
    : ListView("theme-panel", "Tokens", parent), editor_(std::move(editor)), focus_(std::move(focus)), window_(window) {
    subscription_ = editor_->subscribe([this](EditorEvent event) {
        if (event == EditorEvent::Changed && panel_visible && window_) ensure_synced();
    });
    ensure_synced();
}

void ThemePanel::ensure_synced() {
    const std::uint64_t revision = editor_->document.tokens_revision();
    if (synced_revision_ == revision) return;
    synced_revision_ = revision;
    ++syncs_;
    const auto usage = editor_->token_usage();
    QStringList lines;
    for (const design_core::Token& token : editor_->document.theme().tokens) {
        const auto users = usage.find(token.name);
        const std::size_t count = users == usage.end() ? 0 : users->second.size();
        lines << QString::fromStdString(token.name + ": " + token.value) +
                     (count > 0 ? QStringLiteral("  (%1)").arg(count) : QString());
    }
    set_lines(std::move(lines));
}

}  // namespace olvik::panels
