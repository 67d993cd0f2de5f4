/*
 * Holds the tables of steps, dumps and targets that registration objects fill by name, and hands
 * them out read-only. Those objects are globals in several files, whose order of construction C++
 * does not fix, so each table is a static inside a function and exists from its first use. A name
 * registered twice trips a check. The other functions are helpers for steps.
 */
#include <QScrollArea>

#include <charconv>

#include "design-core/base/check.h"
#include "script.h"
#include "input.h"

namespace olvik::ui_script {

namespace {

std::map<std::string, StepEntry>& step_table() {
    static std::map<std::string, StepEntry> table;
    return table;
}
std::map<std::string, DumpFn>& dump_table() {
    static std::map<std::string, DumpFn> table;
    return table;
}
std::map<std::string, Target>& target_table() {
    static std::map<std::string, Target> table;
    return table;
}

}  // namespace

StepRegistration::StepRegistration(std::string name, std::string usage, StepFn run) {
    const bool added =
        step_table().emplace(std::move(name), StepEntry{std::move(usage), std::move(run)}).second;
    OLVIK_CHECK(added, "a script step registered once");
}

DumpRegistration::DumpRegistration(std::string what, DumpFn dump) {
    const bool added = dump_table().emplace(std::move(what), std::move(dump)).second;
    OLVIK_CHECK(added, "a script dump registered once");
}

TargetRegistration::TargetRegistration(Target target) {
    // The name is copied before the target is moved from, so the key cannot come from an emptied
    // object.
    std::string name = target.name;
    const bool added = target_table().emplace(std::move(name), std::move(target)).second;
    OLVIK_CHECK(added, "a script target registered once");
}

const std::map<std::string, StepEntry>& steps() {
    return step_table();
}
const std::map<std::string, DumpFn>& dumps() {
    return dump_table();
}
const std::map<std::string, Target>& targets() {
    return target_table();
}

void scroll_into_view(QWidget* widget) {
    for (QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
        auto* scroll = qobject_cast<QScrollArea*>(up);
        // A scroll area's own scroll bars are inside it but not in its content, so such a widget
        // is passed over. The innermost area that fits is scrolled and the walk ends there.
        if (scroll == nullptr || scroll->widget() == nullptr || !scroll->widget()->isAncestorOf(widget)) continue;
        scroll->ensureWidgetVisible(widget, 8, 8);
        ui_test::settle();
        return;
    }
}

Result<QWidget*> element(const std::string& id) {
    return ui_test::element(id);
}

Result<int> parse_int(const std::string& text, const char* what) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    // The whole text must be a number: "-5" passes, while "12px" stops at "p", and "", "+5", " 5"
    // and a value too large for int fail.
    if (error != std::errc() || ptr != end) {
        return design_core::err(std::string("not ") + what + ": \"" + text + "\"");
    }
    return value;
}

}  // namespace olvik::ui_script
