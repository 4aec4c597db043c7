#include "HowToUseVideoCache.h"

namespace HowToUseVideoCache {

void preloadAll() {}

} // namespace HowToUseVideoCache
