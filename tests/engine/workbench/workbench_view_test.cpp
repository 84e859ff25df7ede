// The workbench over a paused game: a held frame draws the objects as they are now, so an
// edit shows at once, while the game's clock and its last frame's keys stay where they were.
#include <gtest/gtest.h>

#include "engine/app/runner.h"
#include "engine/input/input_system.h"
#include "engine/workbench/workbench.h"
#include "engine/workbench/workbench_view.h"
#include "engine/render/renderer.h"
#include "engine/ui/debug_overlay.h"
#include "platform/graphics.h"
#include "support/world_fixture.h"

namespace ek::test {
namespace {

class WorkbenchViewTest : public WorldTest {
protected:
    // Pixels of the last picture that are pure red (the scene's block).
    int red_pixels() {
        std::vector<std::uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(impl_of(world).system<Renderer>().read_pixels(rgba, w, h));
        int n = 0;
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) n += rgba[i] == 255 && rgba[i + 1] == 0 && rgba[i + 2] == 0;
        return n;
    }
};

TEST_F(WorkbenchViewTest, AHeldFrameShowsAnEditAtOnceAndMovesNothing) {
    Textures& tex = textures(world);
    const TextureId red = tex.create(1, 1);
    tex.set_pixel(red, 0, 0, {1, 0, 0, 1});
    tex.add_sprite("test/red", SpriteDef{red, 0, 0, 1, 1, {0.5f, 0.5f}, 1});
    ASSERT_TRUE(load("RenderScene"));
    RendererOptions o;
    o.width = 320;
    o.height = 180;
    Renderer& renderer = attach_renderer(world, o);
    RunConfig cfg;
    cfg.headless = true;
    FrameLoop loop(world, cfg, &renderer);
    attach_workbench(world, renderer, loop);
    WorkbenchView* view = nullptr;
    for (Subsystem* s : impl_of(world).subsystems)
        if (auto* v = dynamic_cast<WorkbenchView*>(s)) view = v;
    ASSERT_NE(view, nullptr);
    DebugOverlay& overlay = impl_of(world).system<DebugOverlay>();

    impl_of(world).system<InputSystem>().input().inject(InputEvent::key_press("F1"));
    ASSERT_TRUE(loop.step());
    ASSERT_TRUE(overlay.shown());
    ASSERT_GT(red_pixels(), 0);

    view->model().gate().set_paused(true);
    const double time = impl_of(world).clock.time;
    ASSERT_EQ(view->model().set_active("Block", false), "");
    for (int held = 0; held < 2; ++held) {
        ASSERT_TRUE(loop.step());
        EXPECT_EQ(red_pixels(), 0);    // drawn again without the block
        EXPECT_TRUE(overlay.shown());  // the F1 of the last frame that ran is not seen again
    }
    EXPECT_EQ(impl_of(world).clock.time, time);
    EXPECT_EQ(loop.frames_run(), 1u);
}

}  // namespace
}  // namespace ek::test
