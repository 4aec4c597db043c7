#pragma once

// The download cache of the how-to-use videos.
namespace HowToUseVideoCache {

// Downloads every video not yet cached; never reports a failure. Nothing to fetch yet.
void preloadAll();

} // namespace HowToUseVideoCache
