// Buttons, sliders and text: pointer and key routing, bound listeners, drawing order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include "engine/core/events.h"
#include "engine/render/draw_list.h"
#include "engine/render/renderer.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "support/button_ear.h"
#include "support/event_dump.h"
#include "support/world_fixture.h"

namespace ek::test {
namespace {

// Scene data binds buttons to its methods by the names given in EK_TYPE. A test clicks such a
// button, then reads `hits` to see how many of the bound calls got through.
class UiTestProbe : public Behaviour {
public:
    int hits = 0;
    // EK_TYPE does not list it and nothing here assigns it, so it stays null and Break fails each
    // time it is called.
    Ref<Object> missing;
    void Hit() { ++hits; }
    void Break() { missing->set_active(false); }  // a null ref: the loop logs it
    EK_TYPE(UiTestProbe) {
        d.field("hits", &UiTestProbe::hits).method("Hit", &UiTestProbe::Hit).method("Break", &UiTestProbe::Break);
    }
};

// Listens to a button from code, as a behaviour that reacts to a button it was given would.
class CodeListener : public Behaviour {
    EK_TYPE(CodeListener) { d.field(EK_MEMBER(button)); }
    // Must be set before on_start runs, since on_start goes straight through it.
    Ref<UiButton> button;
    // Static, so the count can still be read once the behaviour is destroyed. It also carries over
    // from earlier use, so a test sets it to 0 before it counts.
    static inline int heard = 0;
    int own_count = 0;
    // The listener is tied to this behaviour through `*this`, which is what lets the button drop
    // it when the behaviour goes.
    void on_start() override { button->add_listener(UiButton::Event::click, {*this, &CodeListener::Heard}); }
    void Heard() {
        ++own_count;  // touches the behaviour: a call after it is gone reads freed memory
        ++heard;
    }
};

using Lines = std::vector<std::string>;
using E = InputEvent;

// Tests load a scene, call watch() if they need the order of events, feed input with frame_with()
// and compare `seen`.
class UiTest : public WorldTest {
protected:
    UiTest() {
        // gtest builds a new fixture for each test while the type registry outlives them, so the
        // static flag lets the two types be added once per process.
        static bool registered = false;
        if (!registered) {
            Registry::types().add<UiTestProbe>();
            Registry::types().add<CodeListener>();
        }
        registered = true;
    }
    // Notes every press, release and click of the named buttons as "Name.kind".
    void watch(const Lines& names) {
        // The ears sit on the buttons of the scene loaded now. After another load(), watch() has
        // to be called again.
        for (const std::string& n : names) {
            ButtonEar::on(at("Hud/" + n).get<UiButton>(), &seen, true, true, true);
        }
    }
    // All the events given land in the same frame, so a down and an up in one list are a tap
    // within one frame. An empty list is a frame without input.
    void frame_with(std::vector<E> events) {
        for (auto& e : events) input(world).inject(e);
        frames(1);
    }
    // The ears write here through a pointer, in the order the buttons call them, so one list shows
    // the order across several buttons.
    Lines seen;
};

TEST_F(UiTest, PointersAndKeysRouteToButtons) {
    struct Case {
        const char* what;
        // One inner list for each frame, in order. In the case with a key and a pointer on Left,
        // frame one presses twice, frame two lets the key go with a release and a click, and frame
        // three lifts the pointer at (900, 100), off the button, which gives a release alone.
        std::vector<std::vector<E>> frames;
        Lines expected;
    };
    const Case cases[] = {
        {"two pointers hold two buttons",
         {{E::down(1, 100, 950)}, {E::down(2, 1800, 950)}, {E::up(1, 110, 960)}, {E::up(2, 1800, 950)}},
         {"Left.press", "Attack.press", "Left.release", "Left.click", "Attack.release", "Attack.click"}},
        {"up off the button releases without a click",
         {{E::down(0, 100, 950)}, {E::move(0, 600, 500)}, {E::up(0, 600, 500)}},
         {"Left.press", "Left.release"}},
        {"going down off it and up over it is nothing", {{E::down(0, 600, 500)}, {E::up(0, 100, 950)}}, {}},
        {"a non-interactable button gets nothing", {{E::down(0, 960, 540), E::up(0, 960, 540)}}, {}},
        {"the topmost button takes the pointer", {{E::down(0, 150, 150), E::up(0, 150, 150)}},
         {"Over.press", "Over.release", "Over.click"}},
        {"a key drives its button", {{E::key_press("j")}, {}, {E::key_release("J")}},
         {"Attack.press", "Attack.release", "Attack.click"}},
        {"a key and a pointer on one button are two holds",
         {{E::key_press("Left"), E::down(3, 100, 950)}, {E::key_release("Left")}, {E::up(3, 900, 100)}},
         {"Left.press", "Left.press", "Left.release", "Left.click", "Left.release"}},
        {"either of a button's keys drives it", {{E::key_press("a")}, {E::key_release("A")}},
         {"Left.press", "Left.release", "Left.click"}},
        {"a key no button names does nothing", {{E::key_press("Q"), E::key_release("Q")}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loading anew for each case gives it fresh buttons, so neither holds nor ears are left
        // from the case before.
        ASSERT_TRUE(load("UiButtons"));
        seen.clear();
        watch({"Left", "Attack", "Locked", "Under", "Over"});
        for (const auto& f : c.frames) frame_with(f);
        EXPECT_EQ(seen, c.expected);
        // Every hold must have been given back by the end of a case, including those that ended
        // off the button or never began on it.
        EXPECT_EQ(at("Hud/Left").get<UiButton>().held(), 0);
    }
}

TEST_F(UiTest, AButtonHoldsItsKeysForTheGameAndAPointerOnAButtonIsNotTheGames) {
    struct Step {
        const char* what;
        std::vector<E> events;
        // What the game reads after the step: the key "Left", the button "Jump" (Space), and the
        // pointer as held and as newly down. pointer_down is true just in the frame a press
        // begins, so a tap inside one frame gives down without held.
        bool left, space, pointer_held, pointer_down;
    };
    // Left holds "Left"; Attack holds "Pointer Space".
    const Step steps[] = {
        {"a finger on Left holds Left, not the pointer", {E::down(1, 100, 950)}, true, false, false, false},
        {"a second finger off the buttons is the pointer", {E::down(2, 600, 500)}, true, false, true, true},
        {"it is held", {}, true, false, true, false},
        {"a third on Attack holds the pointer button and Space", {E::down(3, 1800, 950)}, true, true, true, true},
        {"the fingers off the buttons and on Left let go",
         {E::up(2, 600, 500), E::up(1, 100, 950)}, false, true, true, false},
        {"Attack lets go", {E::up(3, 1800, 950)}, false, false, false, false},
        {"a tap on Left beside a tap off the buttons: the second is the pointer",
         {E::down(4, 100, 950), E::down(5, 600, 500), E::up(4, 100, 950), E::up(5, 600, 500)},
         false, false, false, true},
        {"a key drives the button, which holds what it holds", {E::key_press("A")}, true, false, false, false},
        {"", {E::key_release("A")}, false, false, false, false},
    };
    ASSERT_TRUE(load("UiButtons"));
    Input& in = input(world);
    // The scene is not loaded again between steps: each one starts with the fingers and keys the
    // earlier ones left down. Finger 1 stays on Left from the first step to the fifth, so their
    // order matters.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        frame_with(s.events);
        EXPECT_EQ(in.key("Left"), s.left);
        EXPECT_EQ(in.button("Jump"), s.space);
        EXPECT_EQ(in.pointer_held(), s.pointer_held);
        EXPECT_EQ(in.pointer_down(), s.pointer_down);
    }
    // The frame after Left is held, the axis moves toward it; Space went down with Attack.
    frames(30);
    // Left was held during the steps and the axis moves by degrees, so it is given 30 frames to
    // come back. The checks on its sign below need it to start at exactly 0.
    ASSERT_EQ(in.axis("Horizontal"), 0);
    // Both go down in one frame, yet Jump answers at once while the axis is still 0 and turns
    // negative a frame later.
    frame_with({E::down(6, 100, 950), E::down(7, 1800, 950)});
    EXPECT_TRUE(in.button_down("Jump"));
    EXPECT_EQ(in.axis("Horizontal"), 0);
    frames(1);
    EXPECT_LT(in.axis("Horizontal"), 0);
    // A scene load lets go of whatever the old scene's buttons held.
    ASSERT_TRUE(load("UiButtons"));
    // Fingers 6 and 7 are never lifted, so nothing but the load can have ended their holds.
    frames(1);
    EXPECT_FALSE(in.key("Left"));
    EXPECT_FALSE(in.pointer_held());
}

TEST_F(UiTest, HeldButtonsCountTheirPointersAndNonInteractableButtonsDoNotBlock) {
    ASSERT_TRUE(load("UiButtons"));
    // (150, 150) lies on both buttons and Over is the upper one. Once it cannot be pressed, the
    // pointer must fall through to Under.
    at("Hud/Over").get<UiButton>().interactable = false;
    watch({"Under", "Over"});
    frame_with({E::down(1, 150, 150)});
    // Read between the down and the up, while the pointer is still held.
    EXPECT_TRUE(at("Hud/Under").get<UiButton>().pressed());
    frame_with({E::up(1, 150, 150)});
    EXPECT_EQ(seen, (Lines{"Under.press", "Under.release", "Under.click"}));
}

TEST_F(UiTest, BoundListenersCallMethodsAndAFaultDoesNotStopTheRest) {
    ASSERT_TRUE(load("UiButtons"));
    EventDump dump(world);
    frame_with({E::down(0, 1800, 950)});
    frame_with({E::up(0, 1800, 950)});
    const std::string text = dump.text();

    // Attack's click list calls Hit twice and Break as well. Break's fault is logged once, and
    // both calls of Hit still have to arrive.
    EXPECT_EQ(at("Probe").get<UiTestProbe>().hits, 2);
    EXPECT_EQ(world.log().count_containing("UiButton on 'Attack', click: missing object"), 1u);

    // Each kind is looked for on its own, so this checks that the dump names the button and the
    // kind, not the order of the lines.
    EXPECT_NE(text.find(R"("event":"button","name":"Attack","kind":"press")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("event":"button","name":"Attack","kind":"release")"), std::string::npos);
    EXPECT_NE(text.find(R"("event":"button","name":"Attack","kind":"click")"), std::string::npos);
}

TEST_F(UiTest, RemovedListenersAreNotCalled) {
    ASSERT_TRUE(load("UiButtons"));
    auto& b = at("Hud/Under").get<UiButton>();
    // With no list and all three flags off, these ears do not listen by themselves. The click
    // listeners added below are the ones that count.
    ButtonEar& a = ButtonEar::on(b, nullptr, false, false, false);
    ButtonEar& c = ButtonEar::on(b, nullptr, false, false, false);
    auto id = b.add_listener(UiButton::Event::click, {a, &ButtonEar::Click});
    b.add_listener(UiButton::Event::click, {c, &ButtonEar::Click});
    EXPECT_TRUE(b.remove_listener(id));
    // An id works once: removing it a second time reports false and must leave the other listener
    // in place.
    EXPECT_FALSE(b.remove_listener(id));
    // (50, 50) is on Under but clear of Over, which would otherwise take the tap.
    frame_with({E::down(0, 50, 50), E::up(0, 50, 50)});
    EXPECT_EQ(a.clicks, 0);
    EXPECT_EQ(c.clicks, 1);
}

TEST_F(UiTest, AListenerAddedFromCodeGoesWithTheBehaviourThatAddedIt) {
    ASSERT_TRUE(load("UiButtons"));
    Object& o = world.create_object("Listener");
    // Kept inactive until `button` is set, so that on_start cannot run with a null reference.
    o.set_active(false);
    o.add<CodeListener>().button = &at("Hud/Under").get<UiButton>();
    o.set_active(true);
    frames(1);  // its set-up adds the listener
    CodeListener::heard = 0;
    frame_with({E::down(0, 50, 50), E::up(0, 50, 50)});
    EXPECT_EQ(CodeListener::heard, 1);
    // Nothing here removes the listener by hand. Destroying its owner has to do it, and the second
    // tap must leave the count at 1.
    world.destroy(o);
    frames(1);
    frame_with({E::down(0, 50, 50), E::up(0, 50, 50)});
    EXPECT_EQ(CodeListener::heard, 1);
    // A silent click is not enough: the entry itself must be gone, or dead listeners would pile up
    // on a button that outlives them.
    EXPECT_EQ(at("Hud/Under").get<UiButton>().listener_count(UiButton::Event::click), 0u);
}

TEST_F(UiTest, BadListenersInDataAreLoadErrorsThatNameFileObjectAndField) {
    // Bad bindings are logged but do not make the load fail, so the scene can still be used below.
    ASSERT_TRUE(load("UiBadMethod"));
    const std::string file = test_data_dir() + "/scenes/UiBadMethod.json: object '";
    // Each entry is the text after "object '" in the log. Items count from 0, so "item 1" is the
    // second binding in the list.
    const char* expected[] = {
        "Hud/Go': UiButton.onClick: item 1: no method 'Nope' on object 'Probe'",
        "Hud/Go': UiButton.onPress: item 0: unknown key 'methd'",
        // An inactive panel is checked as well: nothing waits for it to be shown.
        "Hud/Hidden/Resume': UiButton.onClick: item 0: no method 'Resume' on object 'Probe'",
        "Hud/Hidden/Resume': UiButton.onRelease: item 0: object 'Probe' has no PauseMenu",
        "Hud/Hidden/Resume': UiButton.onPress: item 0: no object 'Gone'",
        // A key no window names ("-" is): the button would never answer it.
        "Hud/Hidden/Resume': UiButton.key: no key is named 'Minus'",
        "Hud/Hidden/Resume': UiButton.holds: no key is named 'Jmp'",
    };
    for (const char* e : expected) EXPECT_TRUE(world.log().contains(file + e)) << e;
    // Names that are valid must not be complained about. They are looked for in the quotes an
    // error would put round them.
    EXPECT_FALSE(world.log().contains("'Hit'"));
    EXPECT_FALSE(world.log().contains("'Return'"));
    EXPECT_FALSE(world.log().contains("'Pointer'"));
    // The good binding of the same list still works.
    frame_with({E::down(0, 960, 540), E::up(0, 960, 540)});
    EXPECT_EQ(at("Probe").get<UiTestProbe>().hits, 1);
}

TEST_F(UiTest, ACallWhoseTargetWasDestroyedEndsWithOneLogLine) {
    ASSERT_TRUE(load("UiButtons"));
    world.destroy(at("Probe"));
    frames(1);
    frame_with({E::down(0, 1800, 950), E::up(0, 1800, 950)});
    // One line for each of the two bindings to Hit: a missing target ends its own call and the
    // next is still tried.
    EXPECT_EQ(world.log().count_containing("UiButton on 'Attack', click: missing the target of 'Hit'"), 2u);
}

TEST_F(UiTest, SliderClampsEveryValue) {
    struct Case {
        // `fill` is the width BarFill should get, where 400 is a full bar. For the range -1..1 set
        // to 0 it is (0 + 1) / 2 * 400 = 200. An empty range such as 2..2 gives the minimum and no
        // fill rather than a division by zero, and NaN also falls to the minimum.
        float min, max, set, value, fill;
    };
    const Case cases[] = {
        {0, 10, 5, 5, 200},   {0, 10, -3, 0, 0},     {0, 10, 25, 10, 400},
        {-1, 1, 0, 0, 200},   {2, 2, 7, 2, 0},       {0, 10, std::numeric_limits<float>::quiet_NaN(), 0, 0},
    };
    ASSERT_TRUE(load("UiWidgets"));
    auto& s = at("Hud/Bar").get<UiSlider>();
    EXPECT_EQ(s.value(), 10);  // 25 in the data
    EXPECT_EQ(at("Hud/Bar/BarFill").get<UiRect>().size.x, 400);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " set " << c.set);
        s.min_value = c.min;
        s.max_value = c.max;
        // The limits are written first because the value is clamped against them here. No frame
        // runs before the checks, so set_value must resize the fill itself.
        s.set_value(c.set);
        EXPECT_EQ(s.value(), c.value);
        EXPECT_EQ(at("Hud/Bar/BarFill").get<UiRect>().size.x, c.fill);
    }
}

TEST_F(UiTest, WidgetsDrawInHierarchyOrderAndOnlyWhenActive) {
    ASSERT_TRUE(load("UiWidgets"));
    auto& dl = drawn();
    // Each widget in the scene has its own red, in tenths, which serves as its number in drawing
    // order. Rounding removes the float error of the product.
    auto reds = [&] {
        std::vector<int> out;
        for (const ScreenQuad& q : dl.screen) out.push_back(static_cast<int>(std::lround(q.tint.r * 10)));
        return out;
    };
    dl.clear();
    frames(1);
    // 3 is Hidden, which starts inactive and so leaves a gap.
    EXPECT_EQ(reds(), (std::vector<int>{1, 2, 4, 5}));
    // Back is centred: 400 x 100 about (960, 540); Fill hangs off its left edge.
    EXPECT_EQ(dl.screen[0].x, 760);
    // Half of Back's height above the centre: 540 - 50 = 490. Likewise 960 - 200 = 760 for x.
    EXPECT_EQ(dl.screen[0].y, 490);
    EXPECT_EQ(dl.screen[1].x, 760);
    EXPECT_EQ(dl.screen[1].y, 500);
    // Hidden is now active itself but its parent is not, so 1, 2 and 3 must all be absent. When
    // Back returns, 3 appears in its place between 2 and 4.
    at("Hud/Back/Hidden").set_active(true);
    at("Hud/Back").set_active(false);
    dl.clear();
    frames(1);
    EXPECT_EQ(reds(), (std::vector<int>{4, 5}));
    at("Hud/Back").set_active(true);
    dl.clear();
    frames(1);
    EXPECT_EQ(reds(), (std::vector<int>{1, 2, 3, 4, 5}));
}

// Trees draw by their root's order, then by creation; while a modal panel is shown only
// its own buttons answer, to pointers and keys alike, and the rest answer again once it
// is hidden.
TEST_F(UiTest, AModalPanelOnTopTakesAllTheInput) {
    auto& dl = drawn();
    // Makes a 200 x 200 button whose left edge is at x and whose top is at 0. Only its clicks go
    // to `seen`, and its red identifies it in the draw list.
    auto button = [&](const char* name, Object* parent, float x, const char* key, float red) -> Object& {
        Object& o = world.create_object(name);
        if (parent) o.set_parent(parent);
        auto& r = o.add<UiRect>();
        r.anchor = r.pivot = {0, 0};
        r.position = {x, 0};
        r.size = {200, 200};
        o.add<UiImage>().color = {red, 0, 0, 1};
        auto& b = o.add<UiButton>();
        b.key = key;
        ButtonEar::on(b, &seen, false, false, true);
        return o;
    };
    Object& menu = world.create_object("Menu");
    auto& panel = menu.add<UiRect>();
    panel.anchor = panel.pivot = {0, 0};
    panel.size = {1920, 1080};
    // Menu is created before Game, so by creation alone it would be drawn first. The higher order
    // is what puts it last.
    panel.order = 5;
    panel.modal = true;
    menu.add<UiImage>().color = {0.3f, 0, 0, 1};
    button("Inside", &menu, 300, "B", 0.4f);
    Object& game = button("Game", nullptr, 0, "A", 0.1f);
    (void)game;
    frames(1);
    std::vector<int> reds;
    for (const ScreenQuad& q : dl.screen) reds.push_back(static_cast<int>(std::lround(q.tint.r * 10)));
    EXPECT_EQ(reds, (std::vector<int>{1, 3, 4}));  // the panel's tree last, on top

    auto tap = [&](float x, const char* key) {
        // Clicks by pointer and by key in one go: the pointer goes down and up in the first frame,
        // the key is let go in the second. A button that answers to both therefore shows up twice
        // in `seen`.
        frame_with({E::down(1, x, 100), E::up(1, x, 100), E::key_press(key)});
        frame_with({E::key_release(key)});
    };
    // x = 100 is inside Game (0 to 200) and x = 400 is inside Inside (300 to 500). Had the panel
    // let the first tap through, Game.click would stand in the list.
    tap(100, "A");  // the game's button, under the panel
    tap(400, "B");  // the panel's own
    EXPECT_EQ(seen, (Lines{"Inside.click", "Inside.click"}));
    seen.clear();
    menu.set_active(false);
    tap(100, "A");
    EXPECT_EQ(seen, (Lines{"Game.click", "Game.click"}));
}

// A button that cannot be pressed is dimmed, and everything under it (its label) with it.
TEST_F(UiTest, ANonInteractableButtonDrawsDimmedWithItsChildren) {
    ASSERT_TRUE(load("UiWidgets"));
    auto& dl = drawn();
    auto& button = at("Hud/Back").add<UiButton>();
    // Multiplied into the tint of what is drawn: an alpha of 1 becomes 0.25.
    button.disabled_color = {0.5f, 0.5f, 0.5f, 0.25f};
    auto alphas = [&] {
        std::vector<float> out;
        for (const ScreenQuad& q : dl.screen) out.push_back(q.tint.a);
        return out;
    };
    frames(1);
    EXPECT_EQ(alphas(), (std::vector<float>{1, 1, 1, 1}));
    button.interactable = false;
    frames(1);
    EXPECT_EQ(alphas(), (std::vector<float>{0.25f, 0.25f, 1, 1}));  // Back and Fill; not Label, Top
    // Colour is dimmed along with alpha: Fill's red of 0.2 times 0.5 is 0.1.
    EXPECT_FLOAT_EQ(dl.screen[1].tint.r, 0.1f);
    // The dimming must not be written into the widgets' own colours, or they would stay dark here.
    button.interactable = true;
    frames(1);
    EXPECT_EQ(alphas(), (std::vector<float>{1, 1, 1, 1}));
}

// A label's texture holds screen pixels: it is drawn one to one, whatever fraction of a
// pixel its place on the canvas falls on. At these sizes a stretched quad would round its
// two edges apart and draw one column of the score twice.
TEST(UiText, TextPixelsAreWholeScreenPixelsAtEveryWindowSize) {
    register_all_types();
    // Windows of several widths and shapes, so that the text's place on the 1920 x 1080 canvas
    // often falls between screen pixels. At 1280 x 720 the scale is 2/3, and the left edge of the
    // score's box, 1220, lands on 813.33.
    const int sizes[][2] = {{1280, 720}, {1232, 720}, {1136, 720}, {624, 720}, {1920, 1080}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        World w;
        w.set_data_dir(source_dir() + "/data");  // the game's pixel font
        w.log().set_echo(false);
        RendererOptions o;
        o.width = size[0];
        o.height = size[1];
        Renderer& r = attach_renderer(w, o);
        Object& hud = w.create_object("Hud");
        UiRect& canvas = hud.add<UiRect>();
        canvas.anchor = canvas.pivot = {0, 0};
        canvas.size = {1920, 1080};
        Object& score = w.create_object("Score");
        score.set_parent(&hud);
        UiRect& rect = score.add<UiRect>();
        // Hung from the canvas's top right corner: the box ends at 1920 - 180 = 1740, and the text
        // is aligned to that edge.
        rect.anchor = rect.pivot = {1, 0};
        rect.position = {-180, 36};
        rect.size = {520, 64};
        UiText& text = score.add<UiText>();
        text.text = "Score: 10";
        text.font_size = 48;
        text.align = UiText::Align::right;
        w.step_frame(1.0f / 60);  // the first frame learns the window's scale
        w.step_frame(1.0f / 60);
        std::vector<std::uint8_t> px;
        int pw = 0, ph = 0;
        ASSERT_TRUE(r.read_pixels(px, pw, ph));
        // Pure white marks a glyph pixel. Nothing else here draws an image, and a pixel blended by
        // stretching would not pass as white.
        auto white = [&](int x, int y) {
            const std::uint8_t* p = &px[static_cast<std::size_t>(y * pw + x) * 4];
            return p[0] == 255 && p[1] == 255 && p[2] == 255;
        };
        // Starts past the far edges, so `left` stays at pw if no white pixel is found. The
        // assertion below then stops an empty picture from passing.
        int left = pw, top = ph;
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x)
                if (white(x, y)) left = std::min(left, x), top = std::min(top, y);
        const TextSlot& slot = text.rendered();
        const Textures& tex = textures(w);
        // The same search in the text's own texture, for fully opaque pixels. Lining up the two
        // corners gives the offset between texture and screen without working out the layout
        // again.
        int tl = slot.w, tt = slot.h;
        for (int y = 0; y < slot.h; ++y)
            for (int x = 0; x < slot.w; ++x)
                if (tex.get_pixel(slot.texture, x, y).a == 1) tl = std::min(tl, x), tt = std::min(tt, y);
        ASSERT_LT(left, pw);
        int wrong = 0;
        for (int y = -2; y < slot.h + 2; ++y)
            for (int x = -2; x < slot.w + 2; ++x) {
                // If the first glyph column is 3 in the texture and 803 on screen, texture column
                // x belongs at screen column 800 + x.
                const int sx = left - tl + x, sy = top - tt + y;
                if (sx < 0 || sy < 0 || sx >= pw || sy >= ph) continue;
                const bool inside = x >= 0 && y >= 0 && x < slot.w && y < slot.h;
                const bool glyph = inside && tex.get_pixel(slot.texture, x, y).a == 1;
                // Counts a mismatch either way, a glyph pixel missing or a white one too many. The
                // margin of two pixels round the texture catches a column or row drawn twice at
                // the edge.
                wrong += glyph != white(sx, sy);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(UiTest, TextRendersOnlyWhenItChanges) {
    drawn();
    ASSERT_TRUE(load("UiWidgets"));
    auto& label = at("Hud/Label").get<UiText>();
    frames(1);
    ASSERT_EQ(label.render_count(), 1u);
    // A copy, so that the first width and texture can be compared after the label has rendered
    // again.
    const TextSlot slot = label.rendered();
    ASSERT_GT(slot.w, 0);
    ASSERT_GT(slot.h, 0);
    // Some pixel of the glyphs is covered.
    const Textures& tex = textures(world);
    int covered = 0;
    for (int y = 0; y < slot.h; ++y)
        for (int x = 0; x < slot.w; ++x) covered += tex.get_pixel(slot.texture, x, y).a > 0.5f;
    EXPECT_GT(covered, 20);

    // This is the text the label already shows, and colour is not part of the rendered pixels, so
    // neither change may cost a new render.
    label.set_text("Score 0");
    label.color = {0, 1, 0, 1};
    frames(3);
    EXPECT_EQ(label.render_count(), 1u);
    label.set_text("Score 10");
    // Two frames for one change: the second must not render again.
    frames(2);
    EXPECT_EQ(label.render_count(), 2u);
    EXPECT_GT(label.rendered().w, slot.w);
    EXPECT_EQ(label.rendered().texture, slot.texture);  // it still fits: no new texture
    // Written straight to the field, with no setter to announce it, so the change has to be
    // noticed when the frame is drawn.
    label.font_size = 20;
    frames(1);
    EXPECT_EQ(label.render_count(), 3u);
    label.set_text("");
    frames(1);
    // Emptying the text counts as a render too, and leaves a width of 0 so that the old score is
    // not drawn on.
    EXPECT_EQ(label.render_count(), 4u);
    EXPECT_EQ(label.rendered().w, 0);
}

}  // namespace
}  // namespace ek::test
