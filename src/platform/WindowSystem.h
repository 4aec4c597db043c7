#pragma once

// Facts about the window system the program runs on.
namespace WindowSystem {

// The offscreen and minimal platforms, which show no windows on a screen, keep no stacking
// order and warn when asked to raise a window.
bool isHeadless();

} // namespace WindowSystem
