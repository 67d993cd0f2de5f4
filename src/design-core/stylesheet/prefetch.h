#pragma once
// What a sheet loader may add to `Loader`: the addresses of a page's linked sheets, all named before the
// first is asked for, so that it can fetch them side by side instead of one after another. Each sheet is
// still asked for with `Loader::stylesheet`, in document order, as if no prefetch had been made.

#include <string>
#include <string_view>
#include <vector>

namespace design_core {

class SheetPrefetch {
public:
    virtual ~SheetPrefetch() = default;
    // `hrefs` as written in the page's `link` elements, each relative to `base` (empty when unknown).
    virtual void prefetch(const std::vector<std::string>& hrefs, std::string_view base) = 0;
};

}  // namespace design_core
