#include "design-mcp/handler.h"

#include <gtest/gtest.h>

#include "design-mcp/tools.h"
#include "support/fake_host.h"

namespace design_mcp {
namespace {

using testing::FakeHost;

Message request(const std::string& method, const ordered_json& params = nullptr, ordered_json id = 1) {
    ordered_json message = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
    if (!params.is_null()) message["params"] = params;
    return classify(message);
}

struct HandlerTest : ::testing::Test {
    std::shared_ptr<FakeHost> host =
        std::make_shared<FakeHost>([](const std::string& name, const ordered_json&) {
            return Result<std::vector<ToolContent>>(std::vector<ToolContent>{ToolContent::text(name)});
        });
    Handler handler{"Guide for agents.", "olvik", "0.1.0", host};

    std::string answer_now(const Message& message) {
        auto dispatch = handler.dispatch(message);
        EXPECT_FALSE(dispatch.call);
        return dispatch.response.value_or("");
    }
};

TEST_F(HandlerTest, InitializeDescribesTheServer) {
    EXPECT_EQ(
        answer_now(request("initialize",
                           {{"protocolVersion", "2025-06-18"}, {"capabilities", ordered_json::object()}})),
        R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-06-18","capabilities":{"tools":{}},)"
        R"("serverInfo":{"name":"olvik","version":"0.1.0"},"instructions":"Guide for agents."}})");
    EXPECT_NE(answer_now(request("initialize", {{"protocolVersion", "2026-07-28"}})).find("\"2025-11-25\""),
              std::string::npos);
    EXPECT_NE(answer_now(request("initialize", ordered_json::object())).find("-32602"), std::string::npos);
}

TEST_F(HandlerTest, ToolsListIsTheWholeCatalogueWhateverTheCursor) {
    auto answer = ordered_json::parse(answer_now(request("tools/list", {{"cursor", "page-2"}})));
    ASSERT_EQ(answer["result"]["tools"].size(), 59u);
    EXPECT_FALSE(answer["result"].contains("nextCursor"));
    for (std::size_t i = 0; i < 59; ++i)
        EXPECT_EQ(answer["result"]["tools"][i], tools::to_json(tools::registry::TOOLS[i].tool));
}

TEST_F(HandlerTest, CallsAreCheckedBeforeTheHost) {
    EXPECT_EQ(answer_now(request("tools/call", {{"name", "nope"}, {"arguments", ordered_json::object()}})),
              R"({"jsonrpc":"2.0","id":1,"error":{"code":-32602,"message":"unknown tool `nope`"}})");
    EXPECT_EQ(
        answer_now(request("tools/call", {{"name", "get_node"}})),
        R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":"Invalid arguments: (root): \"node_id\" is a required property"}],"isError":true}})");
    EXPECT_NE(answer_now(request("tools/call", {{"arguments", ordered_json::object()}})).find("-32602"),
              std::string::npos);
    EXPECT_EQ(host->calls, 0);
    auto dispatch = handler.dispatch(request("tools/call", {{"name", "get_document"}}, "id-7"));
    ASSERT_TRUE(dispatch.call);
    EXPECT_EQ(dispatch.call->arguments, ordered_json::object());
    EXPECT_EQ(
        handler.run(std::move(*dispatch.call)),
        R"({"jsonrpc":"2.0","id":"id-7","result":{"content":[{"type":"text","text":"get_document"}],"isError":false}})");
    EXPECT_EQ(host->calls, 1);
}

TEST(HandlerAnswer, ContentItemsBecomeTheCallResult) {
    ToolCall call{5, "get_screenshot", ordered_json::object()};
    using Items = std::vector<ToolContent>;
    struct Case {
        Result<Items> outcome;
        const char* answer;
    };
    const Case cases[] = {
        {Items{ToolContent::text("t"), ToolContent::image("QUJD", "image/png"),
               ToolContent::json({{"a", 1}})},
         R"({"content":[{"type":"text","text":"t"},{"type":"image","data":"QUJD","mimeType":"image/png"}],"structuredContent":{"a":1},"isError":false})"},
        {Items{ToolContent::json({{"a", 1}}), ToolContent::text("t"), ToolContent::json({{"b", 2}})},
         R"({"content":[{"type":"text","text":"t"}],"structuredContent":{"b":2},"isError":false})"},
        {Items{}, R"({"content":[],"isError":false})"},
        {err(std::string("no such layer")),
         R"({"content":[{"type":"text","text":"no such layer"}],"isError":true})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Handler::answer(call, c.outcome),
                  std::string(R"({"jsonrpc":"2.0","id":5,"result":)") + c.answer + "}");
    }
    EXPECT_EQ(
        Handler::answer(call, Items{ToolContent::json(ordered_json::array())}),
        R"({"jsonrpc":"2.0","id":5,"error":{"code":-32603,"message":"the tool's structured content is not a JSON object"}})");
}

TEST(HandlerRun, AThrowingHostIsAnInternalError) {
    auto host = std::make_shared<FakeHost>(
        [](const std::string&, const ordered_json&) -> Result<std::vector<ToolContent>> {
            throw std::runtime_error("boom");
        });
    Handler handler("", "olvik", "0.1.0", host);
    EXPECT_EQ(handler.run(ToolCall{1, "redo", ordered_json::object()}),
              R"({"jsonrpc":"2.0","id":1,"error":{"code":-32603,"message":"tool call failed: boom"}})");
}

TEST_F(HandlerTest, ProtocolDefaults) {
    const std::pair<const char*, const char*> cases[] = {
        {"ping", R"("result":{})"},
        {"prompts/list", R"("result":{"prompts":[]})"},
        {"resources/list", R"("result":{"resources":[]})"},
        {"resources/templates/list", R"("result":{"resourceTemplates":[]})"},
        {"completion/complete", R"("result":{"completion":{"values":[]}})"},
        {"prompts/get", R"("error":{"code":-32601,"message":"prompts/get"})"},
        {"resources/read", R"("error":{"code":-32601,"message":"resources/read"})"},
        {"logging/setLevel", R"("error":{"code":-32601,"message":"logging/setLevel"})"},
        {"made/up", R"("error":{"code":-32601,"message":"made/up"})"},
    };
    for (const auto& [method, tail] : cases)
        EXPECT_EQ(answer_now(request(method)), std::string(R"({"jsonrpc":"2.0","id":1,)") + tail + "}")
            << method;
    auto notification = classify({{"jsonrpc", "2.0"}, {"method", "notifications/cancelled"}});
    auto dispatch = handler.dispatch(notification);
    EXPECT_FALSE(dispatch.response || dispatch.call);
}

}  // namespace
}  // namespace design_mcp
