#pragma once
// A compiled JSON Schema (draft 2020-12) for the keywords the tool catalogue uses: "type", "enum",
// "minimum", "maximum", "maxLength", "minItems", "maxItems", "items", "required", "properties",
// "additionalProperties", and the annotation "description". Any other keyword refuses to compile, so a
// typo in a schema is caught when it is compiled rather than silently ignored.
//
// A compiled schema is immutable and may validate from many threads at once. Validation borrows the
// instance, allocates nothing when it is valid, and stops at the first failure, which it describes as
// "<instance pointer>: <what is wrong>".

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "design-mcp/result.h"

namespace design_mcp {

using ordered_json = nlohmann::ordered_json;

class JsonSchema {
  public:
    // Compiles `schema`; the error names the schema location and the fault.
    static Result<JsonSchema> compile(const ordered_json& schema);

    // Nothing when `instance` is valid, else the description of the first failure.
    std::optional<std::string> validate(const ordered_json& instance) const;

    struct Tree;

  private:
    explicit JsonSchema(std::shared_ptr<const Tree> tree) : tree_(std::move(tree)) {}
    std::shared_ptr<const Tree> tree_;
};

}  // namespace design_mcp
