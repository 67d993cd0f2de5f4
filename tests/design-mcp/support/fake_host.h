#pragma once
// A ToolHost for tests: answers through a scripted function and counts its calls.

#include <atomic>
#include <functional>
#include <string>

#include "design-mcp/tool_host.h"

namespace design_mcp::testing {

class FakeHost : public ToolHost {
  public:
    using Script = std::function<Result<std::vector<ToolContent>>(const std::string&, const ordered_json&)>;
    explicit FakeHost(Script script) : script_(std::move(script)) {}

    Result<std::vector<ToolContent>> call(const std::string& name, ordered_json arguments) override {
        ++calls;
        return script_(name, arguments);
    }

    std::atomic<int> calls{0};

  private:
    Script script_;
};

}  // namespace design_mcp::testing
