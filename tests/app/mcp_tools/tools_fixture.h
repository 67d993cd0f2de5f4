#pragma once
// Calls of the further tools on an editor built from HTML fragments, with the answer's text and
// structured object at hand.

#include <gtest/gtest.h>

#include <string>

#include "app/editor/editor_fixture.h"
#include "app/mcp_tools/families.h"
#include "app/mcp_host/run_tool.h"

namespace olvik::testing {

struct Answer {
    bool ok = false;
    std::string text;   // the first text item, or the error
    mcp_tools::Json data;  // the structured object, or null
};

class ToolsTest : public EditorTest {
  protected:
    // Runs the tool the way the host does: layout current before and after.
    Answer call(std::string_view name, mcp_tools::Json args = mcp_tools::Json::object(),
                mcp_tools::LocalImages images = {}) {
        editor->ensure_layout();
        auto result = mcp_host::run_tool(*editor, name, args, images, nullptr);
        editor->ensure_layout();
        Answer answer;
        answer.ok = result.ok();
        if (!result) {
            answer.text = result.error();
            return answer;
        }
        for (const auto& item : *result) {
            if (auto text = std::get_if<design_mcp::ToolContent::Text>(&item.item); text && answer.text.empty())
                answer.text = text->text;
            if (auto json = std::get_if<design_mcp::ToolContent::Json>(&item.item)) answer.data = json->value;
        }
        return answer;
    }

    // The tool must succeed; its answer.
    Answer ok(std::string_view name, mcp_tools::Json args = mcp_tools::Json::object()) {
        Answer answer = call(name, std::move(args));
        EXPECT_TRUE(answer.ok) << name << ": " << answer.text;
        return answer;
    }

    // The tool must fail; its error text.
    std::string fails(std::string_view name, mcp_tools::Json args) {
        Answer answer = call(name, std::move(args));
        EXPECT_FALSE(answer.ok) << name << " answered: " << answer.text;
        return answer.text;
    }

    design_core::Rect box(design_core::NodeId id) {
        editor->ensure_layout();
        const design_core::LayoutBox* laid = editor->layout->get(id);
        EXPECT_NE(laid, nullptr) << id.to_string();
        return laid ? laid->rect : design_core::Rect{};
    }
};

inline std::string n(design_core::NodeId id) { return id.to_string(); }

inline mcp_tools::Json id_json(const std::vector<design_core::NodeId>& ids) {
    mcp_tools::Json list = mcp_tools::Json::array();
    for (design_core::NodeId id : ids) list.push_back(id.to_string());
    return list;
}

}  // namespace olvik::testing
