#pragma once
// The workbench for level makers: the scene's tree, the selected object's fields and
// routines, a pause, over the game's picture behind F2. The desktop has it; the browser
// build has none (attach_workbench does nothing there).
namespace ek {

class World;
class Renderer;
class FrameLoop;

void attach_workbench(World& world, Renderer& renderer, FrameLoop& loop);

}  // namespace ek
