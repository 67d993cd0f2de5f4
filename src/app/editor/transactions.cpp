// Edit transactions: how edits open, merge and drop undo steps, the change handling after every edit,
// undo and redo, the revert of a failed agent tool, and the style, theme, shader-fill and instance
// operations built on them.
//
// Three step patterns recur:
//   fresh       checkpoint; change; drop the step if nothing changed (outside an agent transaction)
//   mergeable   begin_edit(key); change; drop the step only if begin_edit took it and nothing changed
//   unconditional  checkpoint; change; changed

#include <algorithm>
#include <cmath>

#include "app/editor/edits.h"
#include "app/editor/editor.h"
#include "design-core/components/components.h"
#include "design-core/components/edit.h"
#include "design-core/ops/style.h"
#include "design-core/ops/tokens.h"
#include "shaders/catalog.h"

namespace olvik {

using design_core::NodeId;

namespace {

// Commits with the same key merge while each comes this soon after the previous one.
constexpr Duration merge_window = std::chrono::milliseconds(1500);

// The nodes a style edit writes, as they were before it. The document counts every write access as a
// change; an edit whose nodes come out as they went in (their edit stamps aside) changed nothing.
class Written {
  public:
    // Takes full copies, so it has to be built before the first write. Ids without a node are
    // skipped and play no part in the later comparison.
    Written(const design_core::Document& doc, const std::vector<NodeId>& ids) {
        for (NodeId id : ids)
            if (const design_core::Node* node = doc.get(id)) before_.push_back(*node);
    }
    // The old copy is given the current version before comparing, so a node that was only touched
    // still counts as equal. A node that has since disappeared counts as a change.
    bool unchanged(const design_core::Document& doc) const {
        return std::all_of(before_.begin(), before_.end(), [&](const design_core::Node& old) {
            const design_core::Node* now = doc.get(old.id);
            if (!now) return false;
            design_core::Node stamped = old;
            stamped.version = now->version;
            return stamped == *now;
        });
    }

  private:
    std::vector<design_core::Node> before_;
};

}  // namespace

// Returns true when the step was dropped and the edit is finished. On false the caller still has
// to close the edit with end_step or end_fresh_step, which is where changed() runs.
bool Editor::end_if_unwritten(bool took, bool unwritten) {
    // Only a step this edit opened itself can be dropped; the document's revision has moved on, so the
    // step is reverted rather than discarded.
    if (!unwritten || !took || document.history_suspended()) return false;
    document.revert_checkpoint();
    last_edit.reset();
    return true;
}

// Returns whether a new checkpoint was taken, and the caller passes that on to end_step. Commits
// with one key at 0, 1000 and 2400 ms share a step, since the gaps of 1000 and 1400 are under
// 1500; a fourth at 3900 ms has a gap of exactly 1500 and opens a new step.
bool Editor::begin_edit(std::optional<std::string_view> key) {
    const Instant at = now();
    bool took = true;
    // The checkpoint count has to match as well as the key, so a run ends once another edit has
    // put its own checkpoint in between.
    if (key && last_edit && *key == last_edit->key && last_edit->checkpoints == document.checkpoints()) {
        // A clock that went backwards counts as no time passed.
        const Duration elapsed = at > last_edit->at ? at - last_edit->at : Duration::zero();
        took = !(elapsed < merge_window);
    }
    if (took) document.checkpoint();
    // Written after the checkpoint, so the stored count already includes it, and renewed on each
    // commit, so the window runs from the latest commit and not from the first. An edit without a
    // key ends any run.
    if (key)
        last_edit = LastEdit{std::string(*key), at, document.checkpoints()};
    else
        last_edit.reset();
    return took;
}

// A merged commit (took is false) goes on to changed() even if it altered nothing, because the
// open step holds earlier commits of the run that must not be discarded.
void Editor::end_step(bool took) {
    if (took && !document.history_suspended() && document.unchanged_since_checkpoint()) {
        document.discard_checkpoint();
        // A later commit of the run must not merge into the step that was just dropped.
        last_edit.reset();
        return;
    }
    changed();
}

void Editor::end_fresh_step() { end_step(true); }

// Cameras are stored under the page's id rather than its position. While the page is the same this
// returns early, which lets changed() call it after every edit.
void Editor::swap_cameras() {
    const auto& pages = document.pages();
    if (document.current_page() >= pages.size()) return;
    const std::uint64_t id = pages[document.current_page()].id;
    if (id == camera_page) return;
    // The outgoing page's camera has to be saved before camera_page and camera are overwritten.
    cameras[camera_page] = camera;
    camera_page = id;
    hovered.reset();
    if (auto found = cameras.find(id); found != cameras.end()) {
        camera = found->second;
    } else {
        camera = Camera{};
        // A page with no stored camera starts from the default one and asks for a fit with an
        // empty node list.
        pending_fit = std::vector<NodeId>{};
    }
}

// The order matters: components are settled first, since that can alter the document, then the
// camera follows the current page, and the selection is filtered last against the result.
// Observers are told once all of it is consistent. No SelectionChanged is emitted here even if the
// filter removed nodes; callers that need it send it themselves.
void Editor::changed() {
    Update update(*this);
    // Components: after a restore the restored state is the new baseline, otherwise changed mains
    // reach their instances.
    if (restoring)
        design_core::components::baseline(document, baselines);
    else
        design_core::components::reconcile(document, baselines);
    // The camera of the current page.
    swap_cameras();
    // Selection and hovered layer stay on the page.
    selection = on_current_page(std::move(selection));
    if (hovered && on_current_page({*hovered}).empty()) hovered.reset();
    // The editor's event, and its observers.
    emit_event(EditorEvent::Changed);
    notify();
}

bool Editor::undo() {
    Update update(*this);
    // Cleared even when there is nothing to undo, so the next keyed edit opens a fresh step.
    last_edit.reset();
    if (!document.undo()) return false;
    // The flag makes changed() take the restored document as the component baseline. Without it,
    // reconcile would compare the restored mains with the baselines from before the undo and treat
    // the difference as a new edit.
    restoring = true;
    changed();
    restoring = false;
    emit_event(EditorEvent::SelectionChanged);
    return true;
}

bool Editor::redo() {
    Update update(*this);
    last_edit.reset();
    // As in undo, a failed restore returns before any event is sent.
    if (!document.redo()) return false;
    restoring = true;
    changed();
    restoring = false;
    emit_event(EditorEvent::SelectionChanged);
    return true;
}

// Relies on a checkpoint taken before the tool ran. If nothing was written since, that checkpoint
// is simply discarded and no event follows; otherwise the document is rolled back and handled as a
// restore, like undo.
void Editor::revert_mcp_change() {
    Update update(*this);
    if (document.unchanged_since_checkpoint()) {
        document.discard_checkpoint();
        return;
    }
    document.revert_checkpoint();
    restoring = true;
    changed();
    restoring = false;
    // The document's revisions went back to earlier values, which the layout may have seen already.
    layout->invalidate();
}

// ---- Styles ----

std::vector<std::string> Editor::set_styles(const std::vector<NodeId>& ids,
                                            const std::vector<std::pair<std::string, std::string>>& declarations) {
    Update update(*this);
    std::vector<std::string> warnings;
    if (ids.empty()) return warnings;
    document.checkpoint();
    // The snapshot belongs between the checkpoint and the loop; taken any later it would already
    // contain the new styles and every edit would look unwritten.
    const Written written(document, ids);
    for (NodeId id : ids) {
        auto result = design_core::ops::set_styles(document, id, declarations);
        // Warnings are gathered in the order of ids. A node whose edit fails adds none, and the
        // remaining nodes are still styled.
        if (result) warnings.insert(warnings.end(), result->begin(), result->end());
    }
    // Two tests for an edit without effect: the node comparison catches writes that put back the
    // same values, and end_fresh_step catches the case where the document saw no write at all.
    if (!end_if_unwritten(true, written.unchanged(document))) end_fresh_step();
    return warnings;
}

void Editor::set_styles_merged(const std::vector<NodeId>& ids,
                               const std::vector<std::pair<std::string, std::string>>& declarations,
                               std::optional<std::string_view> key) {
    Update update(*this);
    if (ids.empty()) return;
    const bool took = begin_edit(key);
    const Written written(document, ids);
    for (NodeId id : ids) (void)design_core::ops::set_styles(document, id, declarations);
    // When the commit was merged, took is false and neither test can drop the step, so the earlier
    // commits of the run stay undoable.
    if (!end_if_unwritten(took, written.unchanged(document))) end_step(took);
}

void Editor::set_styles_each(
    const std::vector<std::pair<NodeId, std::vector<std::pair<std::string, std::string>>>>& items,
    std::optional<std::string_view> key) {
    Update update(*this);
    if (items.empty()) return;
    const bool took = begin_edit(key);
    // The ids are collected first because the snapshot has to cover each node before the first
    // item is applied.
    std::vector<NodeId> ids;
    for (const auto& item : items) ids.push_back(item.first);
    const Written written(document, ids);
    for (const auto& [id, declarations] : items) (void)design_core::ops::set_styles(document, id, declarations);
    if (!end_if_unwritten(took, written.unchanged(document))) end_step(took);
}

// ---- Theme ----

design_core::Result<design_core::Unit, std::string> Editor::edit_theme(const ThemeChange& change) {
    Update update(*this);
    // Without a key this always takes a checkpoint and clears last_edit, so the result needs no
    // check and the step can be closed as a fresh one.
    begin_edit(std::nullopt);
    auto result = change(document);
    if (!result) {
        // A change may fail halfway, after some tokens were written. Reverting takes those back
        // too, so the caller gets the error and an unaltered theme.
        document.revert_checkpoint();
        return result;
    }
    end_fresh_step();
    return result;
}

design_core::Result<design_core::Unit, std::string> Editor::edit_theme_merged(std::optional<std::string_view> key,
                                                                              const ThemeChange& change) {
    Update update(*this);
    const bool took = begin_edit(key);
    auto result = change(document);
    if (!result) {
        if (took) document.revert_checkpoint();
        return result;
    }
    end_step(took);
    return result;
}

namespace theme_changes {
namespace {

// Only the message of the error is kept, which is the error type ThemeChange returns.
design_core::Result<design_core::Unit, std::string> lift(design_core::ops::OpResult<design_core::Unit> result) {
    if (result) return design_core::Unit{};
    return design_core::err(std::move(result).error().message);
}

}  // namespace

Editor::ThemeChange set_tokens_in_mode(std::string mode, Pairs values) {
    // The closure owns its mode and values, so it can run after the caller's arguments are gone.
    // It stops at the first failing token and leaves undoing the earlier ones to whoever runs it.
    return [mode = std::move(mode), values = std::move(values)](design_core::Document& doc)
               -> design_core::Result<design_core::Unit, std::string> {
        for (const auto& [name, value] : values) {
            auto result = lift(design_core::ops::set_token_in_mode(doc, mode, name, value));
            if (!result) return result;
        }
        return design_core::Unit{};
    };
}

Editor::ThemeChange set_tokens(Pairs renames, Pairs values) {
    return [renames = std::move(renames), values = std::move(values)](design_core::Document& doc)
               -> design_core::Result<design_core::Unit, std::string> {
        // Renames run before values, so values must use the new names: after renaming "--color-a"
        // to "--color-b", a value for "--color-b" reaches the renamed token.
        for (const auto& [old_name, new_name] : renames) {
            auto result = lift(design_core::ops::rename_token(doc, old_name, new_name));
            if (!result) return result;
        }
        for (const auto& [name, value] : values) {
            // A value that is empty or only white space removes the token, as all_of is true for
            // an empty range.
            const bool blank = std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isspace(c); });
            auto result = lift(blank ? design_core::ops::remove_token(doc, name)
                                     : design_core::ops::set_token(doc, name, value));
            if (!result) return result;
        }
        return design_core::Unit{};
    };
}

Editor::ThemeChange rename_token(std::string old_name, std::string new_name) {
    return [old_name = std::move(old_name), new_name = std::move(new_name)](design_core::Document& doc) {
        return lift(design_core::ops::rename_token(doc, old_name, new_name));
    };
}

Editor::ThemeChange remove_token(std::string name) {
    return [name = std::move(name)](design_core::Document& doc) {
        return lift(design_core::ops::remove_token(doc, name));
    };
}

Editor::ThemeChange set_token(std::string name, std::string value) {
    return [name = std::move(name), value = std::move(value)](design_core::Document& doc) {
        return lift(design_core::ops::set_token(doc, name, value));
    };
}

}  // namespace theme_changes

// ---- Shader fills ----

void Editor::set_shader_spec(NodeId id, const ShaderSpec& spec) {
    const design_core::Node* node = document.get(id);
    if (!node) return;
    design_core::Attributes attrs;
    for (const auto& attr : node->attributes)
        if (!shader_fills.is_shader_attr(attr.first)) attrs.push_back(attr);
    const design_core::Attributes fill = spec.to_attrs();
    attrs.insert(attrs.end(), fill.begin(), fill.end());
    // Returning before node_mut matters because write access alone counts as a change, and
    // end_step could then no longer drop a step without effect.
    if (attrs == node->attributes) return;
    document.node_mut(id)->attributes = std::move(attrs);
}

void Editor::edit_shaders(const std::vector<NodeId>& ids, std::optional<std::string_view> key,
                          const std::function<void(ShaderSpec&)>& change) {
    Update update(*this);
    const bool took = begin_edit(key);
    for (NodeId id : ids) {
        const design_core::Node* node = document.get(id);
        if (!node) continue;
        std::optional<ShaderSpec> spec = shader_fills.from_attrs(node->attributes);
        if (!spec) continue;
        // The change works on a spec parsed from the attributes, so nothing reaches the document
        // until set_shader_spec writes it back. Nodes without a catalog shader were skipped above.
        change(*spec);
        set_shader_spec(id, *spec);
    }
    end_step(took);
}

void Editor::remove_shaders(const std::vector<NodeId>& ids) {
    Update update(*this);
    document.checkpoint();
    for (NodeId id : ids) {
        const design_core::Node* node = document.get(id);
        if (!node) continue;
        // Checked through the read-only pointer first, so that nodes without a shader attribute
        // are not opened for writing.
        const bool has = std::any_of(node->attributes.begin(), node->attributes.end(),
                                     [&](const auto& attr) { return shader_fills.is_shader_attr(attr.first); });
        if (!has) continue;
        std::erase_if(document.node_mut(id)->attributes,
                      [&](const auto& attr) { return shader_fills.is_shader_attr(attr.first); });
    }
    changed();
}

namespace shader_changes {
namespace {

::shaders::Json& colors_of(ShaderSpec& spec) {
    // If the parameters hold no colour array, the list from spec.colors() is written into them
    // first. The index-based changes then work on that whole list, and the returned reference
    // edits the spec in place.
    if (!spec.params.contains("colors") || !spec.params["colors"].is_array()) {
        ::shaders::Json list = ::shaders::Json::array();
        for (const std::string& c : spec.colors()) list.push_back(c);
        spec.set("colors", std::move(list));
    }
    return spec.params["colors"];
}

}  // namespace

Change add_color() {
    return [](ShaderSpec& spec) {
        auto& colors = colors_of(spec);
        // The size before the push picks the hue, so a fourth colour is made with n = 3 and gets
        // hue 120.
        colors.push_back(next_shader_color(colors.size()));
    };
}

Change remove_color(std::size_t index) {
    return [index](ShaderSpec& spec) {
        auto& colors = colors_of(spec);
        // An index past the end leaves the list alone, which matters when one change runs over
        // fills with lists of different lengths.
        if (index < colors.size()) colors.erase(colors.begin() + static_cast<std::ptrdiff_t>(index));
    };
}

Change replace_color(std::size_t index, std::string color) {
    return [index, color = std::move(color)](ShaderSpec& spec) {
        auto& colors = colors_of(spec);
        if (index < colors.size()) colors[index] = color;
    };
}

Change switch_preset(const ShaderFills& fills, std::size_t shader, std::size_t preset) {
    // fills is captured by reference and has to outlive the returned change; the two positions are
    // copied.
    return [&fills, shader, preset](ShaderSpec& spec) {
        std::optional<ShaderSpec> next = fills.preset_spec(shader, preset);
        if (!next) return;
        // A picture already set on the fill replaces the preset's sample, provided the new shader
        // takes one. It must be copied before spec is overwritten below, since image points into
        // the old parameters.
        auto image = spec.params.find("image");
        if (image != spec.params.end() && image->is_string() && !image->get<std::string>().empty() &&
            fills.takes_image(next->id))
            next->set("image", *image);
        spec = std::move(*next);
    };
}

Change apply_preset(std::size_t preset) {
    return [preset](ShaderSpec& spec) {
        // Each fill takes its own shader's preset at that position, so that a selection of several
        // shaders gets what each one's list shows; a position past the list sets nothing.
        const ::shaders::Shader* shader = ::shaders::catalog().shader(spec.id);
        if (shader == nullptr || preset >= shader->presets.size()) return;
        // Only parameters named in the preset are overwritten. The shader id and other parameters
        // stay, unlike switch_preset, which replaces the whole spec.
        for (const auto& [name, value] : shader->presets[preset].params.items()) spec.set(name, value);
    };
}

Change set_number(std::string name, double value) {
    return [name = std::move(name), value](ShaderSpec& spec) {
        // Infinity and NaN have no JSON number form, so they are passed on as null.
        spec.set(name, std::isfinite(value) ? ::shaders::Json(value) : ::shaders::Json());
    };
}

Change set_value(std::string name, ::shaders::Json value) {
    // The value is copied into each spec rather than moved, because edit_shaders runs the same
    // change once per node.
    return [name = std::move(name), value = std::move(value)](ShaderSpec& spec) { spec.set(name, value); };
}

}  // namespace shader_changes

// ---- Component instances ----

void Editor::edit_instances(bool detach) {
    Update update(*this);
    // Collected before the checkpoint, so a selection without instances opens no undo step.
    std::vector<NodeId> instances;
    for (NodeId id : selection)
        if (design_core::components::instance_of(document, id)) instances.push_back(id);
    if (instances.empty()) return;
    document.checkpoint();
    for (NodeId id : instances) {
        // Detaching removes the four component attributes from the instance's node and leaves its
        // content in place. Otherwise the instance is reset and stays linked.
        if (detach) {
            for (std::string_view attr : {design_core::components::INSTANCE_ATTR,
                                          design_core::components::OVERRIDES_ATTR, design_core::components::SET_ATTR,
                                          design_core::components::VARIANT_ATTR})
                design_core::components::set_attr(document, id, attr, std::nullopt);
        } else {
            design_core::components::reset(document, id);
        }
    }
    // Closing as a fresh step drops the checkpoint if resetting wrote nothing to the document.
    end_fresh_step();
}

}  // namespace olvik
