#pragma once
// The images of the sample menu screens, drawn at build time into <folder>/GUI: button and check
// box states, the logo, a frame corner and the moving background in its two aspect forms; and the
// interface pictures "gfx\brd0000.tga", "gfx\menulogo0000.tga" and "gfx\menubackground0000.tga"
// the interface test routine draws.

#include <string>

namespace zq {

// Writes every menu image; false with the reason in error.
bool writeGuiImages(const std::string& folder, std::string& error);

}  // namespace zq
