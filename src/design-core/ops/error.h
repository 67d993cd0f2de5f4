#pragma once
// The error of every fallible edit operation: one message, shown to a person or returned to an agent
// exactly as it stands.

#include <string>
#include <utility>

#include "design-core/document/node.h"
#include "design-core/base/result.h"

namespace design_core::ops {

struct OpError {
    std::string message;

    explicit OpError(std::string text) : message(std::move(text)) {}

    const std::string& to_string() const { return message; }

    // "no node with id n42"
    static OpError no_node(NodeId id) { return OpError("no node with id " + id.to_string()); }

    bool operator==(const OpError&) const = default;
};

template <typename T>
using OpResult = Result<T, OpError>;

}  // namespace design_core::ops
