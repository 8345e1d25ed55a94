#pragma once
// The silhouettes of the sample folder's units and buildings: each kind its own outline, with
// darker details (tracks, barrels, scoops) and the region the party colour shows through.
//
// A silhouette is read in the sprite's own frame: f runs from the tail (-1) to the nose (1), s from
// the left side (-1) to the right (1). Units turn it with their direction; buildings stand with
// their nose at the top of the picture.

#include <string>

namespace zq {

enum class SilhouettePart { None, Body, Detail, Party };

// Whether the name is one of the silhouettes below (the plain shapes are not).
bool isSilhouette(const std::string& name);

// The part of the silhouette at the point (f, s); None outside it and for unknown names.
SilhouettePart silhouettePartAt(const std::string& name, double f, double s);

}  // namespace zq
