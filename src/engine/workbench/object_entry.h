#pragma once
// An object and its children written as a scene file's entry, the way the scene loader
// reads it: what was loaded or set since, to paste into a data file.
#include "engine/data/json_text.h"

namespace ek {

class Object;
template <class>
struct EnginePart;
class World;

// Refs inside the tree are written "./path" (from `root`), outside it as scene paths,
// to a template's objects as "@Template/path". Only the fields data may set are written.
OrderedJson object_entry(const EnginePart<World>& w, const Object& root);

}  // namespace ek
