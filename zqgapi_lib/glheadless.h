#pragma once
// Running the OpenGL device without a display: SDL's offscreen driver over Mesa's software
// renderer, as the tests, the benchmarks and CI do.

namespace zq {

// Chooses SDL's offscreen video driver and Mesa's software renderer with a fixed vector width,
// so frames are repeatable to the bit on any processor, and no shader cache in the user's folders.
// Call before the device opens.
void gapiUseHeadlessGL();

// Keeps the loaded OpenGL driver libraries loaded until the process ends. Mesa keeps a few small
// allocations to the end; once its driver is unloaded the leak checker could not name them, so
// they could not be told apart from ours.
void gapiPinGLDriver();

}  // namespace zq
