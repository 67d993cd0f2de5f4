// libFuzzer target for what agents send: the first byte chooses the road. Even: the rest is a request
// body, parsed, classified and dispatched (initialize, lists, tool calls checked against their schemas).
// Odd: the rest is the arguments of the catalogue's tool numbered by the first byte, validated as a tool
// call would be. Every answer must be one JSON text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "design-mcp/handler.h"
#include "design-mcp/protocol.h"
#include "design-mcp/tools.h"

using namespace design_mcp;

namespace {

class NoHost : public ToolHost {
  public:
    Result<std::vector<ToolContent>> call(const std::string&, ordered_json) override { std::abort(); }
};

void require_json(const std::string& text) {
    if (!parse_json(text).ok()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Handler handler("Guide.", "olvik", "0.1.0", std::make_shared<NoHost>());
    if (size == 0) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        auto parsed = parse_json(rest);
        if (!parsed) return 0;
        Message message = classify(std::move(*parsed));
        auto dispatch = handler.dispatch(message);
        if (dispatch.response) require_json(*dispatch.response);
        if (dispatch.call) require_json(error_response(dispatch.call->id, internal_error, "x"));
        return 0;
    }
    const auto& tools = tools::registry::TOOLS;
    const auto& entry = *(tools.begin() + (data[0] / 2) % tools.size());
    auto arguments = parse_json(rest);
    if (!arguments) return 0;
    (void)entry.validator.validate(*arguments);
    return 0;
}
