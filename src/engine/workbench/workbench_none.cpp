/*
 * Satisfies calls to attach_workbench without touching world, renderer or loop.
 */
#include "engine/workbench/workbench.h"

namespace ek {

void attach_workbench(World&, Renderer&, FrameLoop&) {}

}  // namespace ek
