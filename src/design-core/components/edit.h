#pragma once
// Making and changing components: turning a node into a main, placing an instance, grouping mains
// into a variant set, adding variants, switching an instance between variants, cutting an instance
// loose and discarding its overrides. None takes a checkpoint: undo grouping, and reverting after an
// error, belong to the caller. Failures are message texts shown to a person or an agent as they are.

#include <string>
#include <string_view>

#include "design-core/components/components.h"
#include "design-core/document/document.h"
#include "design-core/base/result.h"

namespace design_core::components {

template <typename T>
using ComponentResult = Result<T, std::string>;

// Makes the node a main and gives its component id; a main gives the id it has.
ComponentResult<std::string> create_component(Document& doc, NodeId id);

// Places a copy of the main as a canvas root of the current page at (x, y), without the main's
// instance-local properties, and gives its id.
ComponentResult<NodeId> create_instance(Document& doc, std::string_view component, float x, float y);

// Makes the node a main of the set `set` (trimmed) with the given variant properties.
ComponentResult<Unit> make_variant(Document& doc, NodeId id, std::string_view set, const Props& props);

// Copies a main right after itself as a new variant of its set (a main without a set starts one named
// after it, becoming its "default" variant). Gives the new variant. Refused for a main copied inside
// an instance, where the copy would vanish at the instance's next rebuild.
ComponentResult<Main> create_variant(Document& doc, std::string_view component, const Props& props, float x,
                                     float y);

// Points an instance at the variant of its set whose properties are the current ones with `props`
// merged in, and rebuilds it from that variant. Gives the component id it now follows. Refused when
// the variant holds, itself or through the instances in it, a main that encloses the instance.
ComponentResult<std::string> switch_variant(Document& doc, NodeId instance, const Props& props);

// Cuts an instance loose: its layers stay as they look, without any tie to the main.
void detach(Document& doc, NodeId id);

// Discards an instance's overrides and rebuilds it from its main.
void reset(Document& doc, NodeId id);

}  // namespace design_core::components
