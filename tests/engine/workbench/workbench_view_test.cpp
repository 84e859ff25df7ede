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
#include "platform/ui.h"
#include "support/game_fixture.h"

namespace ek::test {
namespace {

// The workbench attached to a run that draws into a picture of w x h pixels.
struct Drawn {
    Drawn(World& world, int w, int h)
        : renderer(attach_renderer(world, [&] {
              RendererOptions o;
              o.width = w;
              o.height = h;
              return o;
          }())),
          loop(world, cfg, &renderer) {
        attach_workbench(world, renderer, loop);
        for (Subsystem* s : impl_of(world).subsystems)
            if (auto* v = dynamic_cast<WorkbenchView*>(s)) view = v;
    }
    Renderer& renderer;
    // The loop keeps a reference to its configuration: it lives as long as the loop.
    RunConfig cfg = [] {
        RunConfig c;
        c.headless = true;
        return c;
    }();
    FrameLoop loop;
    WorkbenchView* view = nullptr;
};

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
    Drawn drawn(world, 320, 180);
    FrameLoop& loop = drawn.loop;
    WorkbenchView* view = drawn.view;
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

// At 1280 x 720, the window the desktop opens, the panels leave most of the play in view
// and the HUD and every touch button clear.
class WorkbenchLayout : public GameTest {};

TEST_F(WorkbenchLayout, ThePanelsLeaveTheHudAndTheTouchButtonsInViewAt1280x720) {
    ASSERT_TRUE(load("Wave"));
    Drawn drawn(world, 1280, 720);
    FrameLoop& loop = drawn.loop;
    WorkbenchView* view = drawn.view;
    ASSERT_NE(view, nullptr);
    view->set_shown(true);
    view->model().select("Knight");
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(loop.step());
    ASSERT_EQ(view->panels().size(), 2u);
    float covered = 0;
    for (const WorkbenchView::Panel& p : view->panels()) covered += p.w * p.h;
    EXPECT_LE(covered, 0.4f * 1280 * 720);
    const float k = 1280.0f / 1920.0f;  // window pixels a canvas pixel
    for (const char* hud : {"Hud/HealthBar", "Hud/Score", "Hud/PauseButton", "Hud/Touch/Left", "Hud/Touch/Right",
                            "Hud/Touch/Attack", "Hud/Touch/Guard", "WaveHud/Wave"}) {
        const UiRect::Box b = at(hud).get<UiRect>().box();
        for (const WorkbenchView::Panel& p : view->panels()) {
            SCOPED_TRACE(std::string(hud) + " under " + p.name);
            const bool apart = b.x * k >= p.x + p.w || (b.x + b.w) * k <= p.x || b.y * k >= p.y + p.h ||
                               (b.y + b.h) * k <= p.y;
            EXPECT_TRUE(apart) << b.x * k << "," << b.y * k << " " << b.w * k << "x" << b.h * k;
        }
    }
}

}  // namespace
}  // namespace ek::test
