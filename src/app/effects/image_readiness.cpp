#include "app/effects/image_readiness.h"

namespace olvik::effects {

bool StoreReadiness::ready(std::string_view source) const {
    auto found = store_.rasters.find(source);
    return found != store_.rasters.end() && std::holds_alternative<images::Ready>(found->second.state);
}

}  // namespace olvik::effects
