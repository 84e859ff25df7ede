/*
 * Defines attach_inspector with an empty body, so calling it attaches nothing.
 */
#include "engine/inspector/inspector.h"

namespace ek {

void attach_inspector(World&, Renderer&, FrameLoop&) {}

}  // namespace ek
