// The workbench's model: fields by path, routines, the pause and the copy as scene data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <filesystem>
#include <fstream>

#include "engine/app/runner.h"
#include "engine/workbench/workbench_model.h"
#include "platform/physics.h"
#include "support/game_fixture.h"

namespace ek::test {
namespace {

// Drives the model over a small tree built by hand, Root with its child Kid and a lone Bare, and
// at the end over the Wave scene. A test names a field by object, component and field, hands over
// JSON text and takes an empty string back as success; it then checks the value through the model
// or in the live component. The clock tests run real frames, so values taken before a step are
// compared with those after it. The round trip writes the model's text into a folder of its own
// and loads that into a second world, where a second model reads it.
enum class Pace { slow, fast };

// A behaviour with a field of every kind the workbench edits, a routine that waits 1.5 s
// and a count of its steps.
class Gauge : public Behaviour {
    // The names listed for pace stand in the order of Pace's values, so a new value goes at the
    // same place in both. fixed_steps is registered as state and not as a field, and waits not at
    // all: tests reach that one in C++ alone.
    EK_TYPE(Gauge) {
        d.field(EK_MEMBER(speed)).help("how fast it turns", "turns/s").field(EK_MEMBER(count)).field(EK_MEMBER(on)).field(EK_MEMBER(label))
            .enumeration(EK_MEMBER(pace), {"slow", "fast"})
            .field(EK_MEMBER(tint)).field(EK_MEMBER(aim)).field(EK_MEMBER(spot)).field(EK_MEMBER(target))
            .field(EK_MEMBER(peer)).field(EK_MEMBER(steps)).field(EK_MEMBER(mask)).state(EK_MEMBER(fixed_steps));
    }
    // This initializer is also what the help line prints as "default 1" and what an untouched twin
    // is checked against.
    float speed = 1;
    int count = 0;
    bool on = false;
    std::string label;
    Pace pace = Pace::slow;
    Color tint{1, 1, 1, 1};
    Vec2 aim{};
    Vec3 spot{};
    Ref<Object> target;
    Ref<Gauge> peer;
    std::vector<float> steps;
    LayerMask mask;
    int fixed_steps = 0;
    // Read once, in on_start, so a test has to set it before the object's first frame. It stays
    // false elsewhere, which keeps Root's list of tasks empty.
    bool waits = false;

    void on_start() override {
        if (waits) start_routine(wait_a_while());
    }
    void on_fixed_step() override { ++fixed_steps; }
    // 1.5 has an exact binary form, so the wake time can be compared for equality, with no
    // tolerance.
    Routine wait_a_while() { co_await wait_seconds(1.5f); }
};

void register_gauge() {
    // The fixture calls this for each test, but a local static is initialised once in a process,
    // so Gauge is added to the shared registry a single time. The comma only turns the call into a
    // bool.
    static const bool done = (Registry::types().add<Gauge>(), true);
    (void)done;
}

class WorkbenchModelTest : public WorldTest {
protected:
    WorkbenchModelTest() {
        register_gauge();
        impl_of(world).ensure_build_order();  // the layers' names
        Object& root = world.create_object("Root");
        root_gauge = &root.add<Gauge>();
        Object& kid = world.create_object("Kid");
        // The parent makes the path "Root/Kid". Bare stays without a component, for the case of a
        // ref to an object that has none of the wanted type.
        kid.set_parent(&root);
        kid.add<Gauge>();
        world.create_object("Bare");
    }
    std::string get(const FieldPath& at) {
        std::string out;
        // EXPECT and not ASSERT, since ASSERT can't return from a function that gives a value;
        // after a failure the caller still gets whatever out holds.
        EXPECT_EQ(model.get_field(at, out), "");
        return out;
    }
    // Built before the constructor's body adds the objects, so the model has to find them when it
    // is asked.
    WorkbenchModel model{world};
    Gauge* root_gauge = nullptr;
};

TEST_F(WorkbenchModelTest, SetsEachKindOfFieldByPathAndReadsItBack) {
    struct Case {
        const char* field;
        const char* value;
        const char* read;
    };
    // The rows run in order on one Gauge, and the last value of pace and of peer is what the
    // checks after the loop see. In the hex colour the alpha 80 is 128, and 128 / 255 as a float
    // prints as 0.501960813999176. The mask reads back as a number: 10 is 2 + 8, bits 1 and 3.
    const Case cases[] = {
        {"speed", "3.5", "3.5"},
        {"count", "-7", "-7"},
        {"on", "true", "true"},
        {"label", "\"north gate\"", "\"north gate\""},
        {"pace", "\"fast\"", "\"fast\""},
        {"tint", "[1, 0, 0.5]", "[1.0,0.0,0.5,1.0]"},
        {"tint", "\"#ff000080\"", "[1.0,0.0,0.0,0.501960813999176]"},
        {"aim", "[1.5, -2]", "[1.5,-2.0]"},
        {"spot", "[1, 2, 3]", "[1.0,2.0,3.0]"},
        {"target", "\"Root/Kid\"", "\"Root/Kid\""},
        {"target", "\"./Kid\"", "\"Root/Kid\""},  // from the field's own object
        {"target", "null", "null"},
        {"peer", "\"Root/Kid\"", "\"Root/Kid#Gauge\""},
        {"steps", "[0.5, 2]", "[0.5,2.0]"},
        {"mask", "[\"Ground\", \"Enemy\"]", "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value);
        const FieldPath at{"Root", "Gauge", c.field};
        EXPECT_EQ(model.set_field(at, c.value), "");
        EXPECT_EQ(get(at), c.read);
    }
    // Text that reads back right could still miss the component, so these two look at the C++
    // members themselves.
    EXPECT_EQ(root_gauge->pace, Pace::fast);
    EXPECT_EQ(root_gauge->peer.get(), at("Root/Kid").find<Gauge>().get());
}

TEST_F(WorkbenchModelTest, GivesEachFieldALineOfHelpWithItsUnitAndDefault) {
    const TypeInfo& gauge = *type_of<Gauge>();
    root_gauge->speed = 4;  // the default is a new component's, not this one's
    struct Case {
        const char* field;
        const char* line;
    };
    // The line is the help, the unit in brackets if there is one, then the default; a ref that is
    // empty by default reads "none".
    const Case cases[] = {
        {"speed", "how fast it turns (turns/s); default 1"},
        {"tint", "(no help yet); default [1, 1, 1, 1]"},
        {"pace", "(no help yet); default \"slow\""},
        {"target", "(no help yet); default none"},
    };
    for (const Case& c : cases) EXPECT_EQ(model.help_line(gauge, *gauge.field(c.field)), c.line);
}

TEST_F(WorkbenchModelTest, RefusesABadPathOrValueNamingItAndChangesNothing) {
    // The list and the ref start with something in them, so a refused edit that cleared them would
    // show in the copied text.
    ASSERT_EQ(model.set_field({"Root", "Gauge", "steps"}, "[1, 2]"), "");
    ASSERT_EQ(model.set_field({"Root", "Gauge", "target"}, "\"Root/Kid\""), "");
    struct Case {
        FieldPath at;
        const char* value;
        const char* error;
    };
    // Each text is only the start of the message. The row that is not JSON stops before the
    // parser's own words, so the test doesn't depend on them.
    const Case cases[] = {
        {{"Nowhere", "Gauge", "speed"}, "1", "no object 'Nowhere'"},
        {{"Root", "Sprite", "speed"}, "1", "object 'Root' has no component 'Sprite'"},
        {{"Root", "Gauge[1]", "speed"}, "1", "object 'Root' has no component 'Gauge[1]'"},
        {{"Root", "Gauge", "sped"}, "1", "object 'Root': Gauge has no field 'sped'"},
        {{"Root", "Gauge", "speed"}, "\"fast\"", "object 'Root': Gauge.speed: expected a finite number, got \"fast\""},
        {{"Root", "Gauge", "speed"}, "3,", "object 'Root': Gauge.speed: "},  // not JSON
        {{"Root", "Gauge", "count"}, "1.5", "object 'Root': Gauge.count: expected a whole number"},
        {{"Root", "Gauge", "pace"}, "\"medium\"", "object 'Root': Gauge.pace: expected one of slow, fast"},
        {{"Root", "Gauge", "aim"}, "[1e7, 0]", "object 'Root': Gauge.aim: expected [x, y] within 1e6"},
        {{"Root", "Gauge", "tint"}, "\"#ff00\"", "object 'Root': Gauge.tint: expected [r, g, b(, a)]"},
        {{"Root", "Gauge", "target"}, "\"Root/Nobody\"", "object 'Root': Gauge.target: no object 'Root/Nobody'"},
        {{"Root", "Gauge", "peer"}, "\"Bare\"", "object 'Root': Gauge.peer: object 'Bare' has no component of that type"},
        // Refused at its second item: the list keeps both of its old ones.
        {{"Root", "Gauge", "steps"}, "[5, \"x\"]", "object 'Root': Gauge.steps: item 1: expected a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.object + " " + c.at.component + "." + c.at.field + " = " + c.value);
        // The whole object is compared, not just the field named, and the text is taken anew for
        // each case so that one failure doesn't spread to the next.
        const std::string before = model.copy_state("Root").text;
        const std::string error = model.set_field(c.at, c.value);
        // rfind from position 0 can match only at the very start, which makes this a test for a
        // prefix.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(model.copy_state("Root").text, before);
    }
}

// A body reads its fields when it is made: one edited while it falls is made anew, moving
// on as it moved, and its collider with it.
TEST_F(WorkbenchModelTest, ABodyEditedWhileItMovesTakesTheNewFieldsAtOnce) {
    Object& rock = world.create_object("Rock");
    Body& body = rock.add<Body>();
    BoxShape& box = rock.add<BoxShape>();
    frames(30);
    const Vec2 falling = body.velocity();
    // Without real speed here the next check would compare zero with zero and prove nothing about
    // the motion being kept.
    ASSERT_LT(falling.y, -1.0f);
    ASSERT_EQ(model.set_field({"Rock", "Body", "gravityScale"}, "-1"), "");
    // No frame has run since the edit, so this is the speed carried over, before the reversed
    // gravity acts on it.
    EXPECT_FLOAT_EQ(body.velocity().y, falling.y);
    // Twice as long as the fall: at equal strength the first half only brings the body to rest,
    // and the second sends it up.
    frames(60);
    EXPECT_GT(body.velocity().y, 0.0f);  // it falls up now
    ASSERT_EQ(model.set_field({"Rock", "BoxShape", "isTrigger"}, "true"), "");
    ASSERT_EQ(model.set_field({"Rock", "Body", "bodyType"}, "\"static\""), "");
    frames(2);
    EXPECT_EQ(body.velocity().y, 0.0f);
    EXPECT_TRUE(box.attached_body());
}

TEST_F(WorkbenchModelTest, TellsSiblingsOfOneNameApartByTheirPlace) {
    Object& first = world.create_object("Twin");
    Object& second = world.create_object("Twin");
    first.add<Gauge>();
    second.add<Gauge>();
    std::vector<std::string> twins;
    for (const auto& n : model.tree())
        if (n.name == "Twin") twins.push_back(n.path);
    // Places count from 0 and the first is left unmarked, so "Twin[1]" is the second of them and
    // "Twin[2]" names nothing.
    EXPECT_EQ(twins, (std::vector<std::string>{"Twin", "Twin[1]"}));
    ASSERT_EQ(model.set_field({"Twin[1]", "Gauge", "speed"}, "9"), "");
    ASSERT_EQ(model.set_field({"Root", "Gauge", "target"}, "\"Twin[1]\""), "");
    EXPECT_EQ(first.find<Gauge>()->speed, 1.0f);
    EXPECT_EQ(second.find<Gauge>()->speed, 9.0f);
    EXPECT_EQ(root_gauge->target.get(), &second);
    EXPECT_EQ(model.set_field({"Twin[2]", "Gauge", "speed"}, "9"), "no object 'Twin[2]'");
}

TEST_F(WorkbenchModelTest, ShowsAWaitingRoutineWithTheGameTimeItWakesAt) {
    // At a clock of 0, a wake time that left out the start would still look nearly right.
    frames(30);  // half a second on the clock before it starts
    Object& o = world.create_object("Waiter");
    o.add<Gauge>().waits = true;
    const double started = impl_of(world).clock.time;
    frames(1);  // its on_start, and the routine's first step
    const auto tasks = model.tasks("Waiter");
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].kind, WorkbenchModel::TaskView::Kind::routine);
    EXPECT_EQ(tasks[0].owner, "Gauge");
    // The frame's length is a float widened to double, as the clock adds it; 1.0 / 60.0 worked out
    // in double is another number and would fail the exact comparison.
    EXPECT_EQ(tasks[0].wake_time, started + static_cast<double>(1.0f / 60.0f) + 1.5);  // the clock after that frame, and 1.5 s
    // A delayed destroy is listed as a task of the object too, after the routine that still waits.
    world.destroy(o, 4.0f);
    EXPECT_EQ(model.tasks("Waiter").back().kind, WorkbenchModel::TaskView::Kind::destroy);
    EXPECT_TRUE(model.tasks("Root").empty());
}

TEST_F(WorkbenchModelTest, StepsAPausedGameByOneFrameOrOneFixedStepAndHeldFramesMoveNothing) {
    RunConfig cfg;
    cfg.headless = true;
    cfg.dt = 1.0f / 60.0f;
    FrameLoop loop(world, cfg, nullptr);
    int held = 0;
    loop.set_gate(&model.gate(), [&] { ++held; });
    // One frame runs before the pause, so frames_run stands at 1 and must still be 1 after the
    // held steps.
    ASSERT_TRUE(loop.step());
    const WorldImpl& w = impl_of(world);
    FrameGate& gate = model.gate();
    gate.set_paused(true);
    const double t0 = w.clock.time;
    const auto f0 = w.clock.frame;
    const int fixed0 = root_gauge->fixed_steps;
    // A held step returns true all the same: the loop goes on, it only calls the callback instead
    // of running a frame.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(loop.step());
    EXPECT_EQ(held, 3);
    EXPECT_EQ(w.clock.time, t0);
    EXPECT_EQ(w.clock.frame, f0);
    EXPECT_EQ(root_gauge->fixed_steps, fixed0);
    EXPECT_EQ(loop.frames_run(), 1u);

    gate.step_frame();
    ASSERT_TRUE(loop.step());
    EXPECT_EQ(w.clock.time, t0 + static_cast<double>(cfg.dt));
    EXPECT_EQ(w.clock.frame, f0 + 1);
    ASSERT_TRUE(loop.step());  // held again
    EXPECT_EQ(w.clock.frame, f0 + 1);

    const double t1 = w.clock.time;
    const int fixed1 = root_gauge->fixed_steps;
    // This moves the clock by the fixed delta, not by the config's dt, and runs on_fixed_step
    // exactly once.
    gate.step_fixed();
    ASSERT_TRUE(loop.step());
    EXPECT_EQ(w.clock.time, t1 + static_cast<double>(World::fixed_delta));
    EXPECT_EQ(root_gauge->fixed_steps, fixed1 + 1);
    // Three held at first and one after the single frame; the two steps let through do not call
    // the callback.
    EXPECT_EQ(held, 4);

    gate.set_paused(false);
    ASSERT_TRUE(loop.step());
    // The single frame, the fixed step and the first frame after the pause each count as one.
    EXPECT_EQ(w.clock.frame, f0 + 3);
}

TEST_F(WorkbenchModelTest, TheStateCopiedLoadsBackThroughTheSceneLoaderWithTheSameValues) {
    Object& kid = at("Root/Kid");
    kid.set_tag("Enemy");
    kid.set_layer(3);
    kid.set_local_position({1.5f, -2, 0.25f});
    kid.set_local_scale({2, 0.5f});
    kid.find<Gauge>()->set_enabled(false);
    // Values that a careless writer would spoil: 0.1 has no exact float, the label holds quotes of
    // its own, 1e-3 is in exponent form, and the refs point at the object's child and at itself.
    const char* sets[][2] = {
        {"speed", "0.1"}, {"count", "12"}, {"on", "true"}, {"label", "\"a \\\"b\\\"\""}, {"pace", "\"fast\""},
        {"tint", "[0.2, 0.4, 0.6, 0.8]"}, {"aim", "[3, 4]"}, {"spot", "[5, 6, 7]"}, {"target", "\"Root/Kid\""},
        {"peer", "\"Root\""}, {"steps", "[0.3, 1e-3]"}, {"mask", "[\"Player\"]"},
    };
    for (auto& [field, value] : sets) ASSERT_EQ(model.set_field({"Root", "Gauge", field}, value), "") << field;
    ASSERT_EQ(model.set_field({"Root/Kid", "Gauge", "target"}, "\"Root\""), "");
    kid.set_active(false);

    const std::string dir = ::testing::TempDir() + "ek_workbench_copy";
    std::filesystem::create_directories(dir + "/scenes");
    // The folder keeps its name from run to run, so a file left by an earlier one has to be
    // overwritten.
    std::filesystem::copy_file(test_data_dir() + "/layers.json", dir + "/layers.json",
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(dir + "/build_order.json") << R"({"scenes": ["Copy"]})";
    // The copied text is one object with its children, so it needs the list around it to be a
    // scene. The stream is a temporary, closed at the end of the statement and so written out
    // before the load.
    std::ofstream(dir + "/scenes/Copy.json") << "{\"objects\": [" + model.copy_state("Root").text + "]}";

    World copy;
    copy.set_data_dir(dir);
    copy.log().set_echo(false);
    ASSERT_TRUE(copy.load_scene_now("Copy"));
    // A load that returns true is not enough: an error in the recent log lines fails the test as
    // well.
    for (const LogLine& l : copy.log().recent()) EXPECT_NE(l.level, LogLevel::error) << l.text;
    WorkbenchModel loaded(copy);
    for (const char* path : {"Root", "Root/Kid"}) {
        SCOPED_TRACE(path);
        const auto want = model.fields(path, "Gauge"), got = loaded.fields(path, "Gauge");
        // The lists are compared item by item, so unequal sizes must stop the test before got is
        // indexed.
        ASSERT_EQ(want.size(), got.size());
        for (std::size_t i = 0; i < want.size(); ++i)
            if (want[i].info->settable) {
                EXPECT_EQ(got[i].value, want[i].value) << want[i].info->name;
            }
        // Gauge is the only component on either object, hence index 0; Kid's was switched off
        // above.
        EXPECT_EQ(loaded.components(path)[0].enabled, model.components(path)[0].enabled);
    }
    Object& back = *copy.find_path("Root/Kid");
    // Tag, layer, activity and place belong to the object and not to a component, so the loop over
    // fields has not covered them.
    EXPECT_EQ(back.tag(), "Enemy");
    EXPECT_EQ(back.layer(), 3);
    EXPECT_FALSE(back.active_self());
    EXPECT_EQ(back.local_position(), kid.local_position());
    EXPECT_EQ(back.local_scale(), kid.local_scale());
    // The copy's own refs name the copy, not the tree it was copied from.
    EXPECT_EQ(copy.find_path("Root")->find<Gauge>()->peer.get(), copy.find_path("Root")->find<Gauge>().get());
}

// The wave level's soldier, as a level maker sees it: its two speeds and two healths say
// whose they are, the knight's sword its layers by name.
class WorkbenchOnTheWaveLevel : public GameTest {
protected:
    // ASSERT can't be used in a constructor, so a failed load is recorded here and the test's body
    // still runs.
    WorkbenchOnTheWaveLevel() { EXPECT_TRUE(load("Wave")); }
    WorkbenchModel model{world};
};

TEST_F(WorkbenchOnTheWaveLevel, NamesAFieldByItsComponentWhereTwoShareItsNameAndLayersByName) {
    std::map<std::string, std::string> labels;
    for (const char* component : {"Enemy_Behavior", "Enemy", "Body"})
        for (const WorkbenchModel::FieldView& f : model.fields("@Soldier", component))
            labels[std::string(component) + "." + f.info->name] = f.label;
    EXPECT_EQ(labels["Enemy_Behavior.speed"], "Enemy_Behavior.speed");
    EXPECT_EQ(labels["Enemy.speed"], "Enemy.speed");
    EXPECT_EQ(labels["Enemy.Health"], "Health");  // Health and health are two names
    EXPECT_EQ(labels["Enemy_Behavior.damage"], "damage");
    EXPECT_EQ(labels["Body.gravityScale"], "gravityScale");
    EXPECT_EQ(model.value({"Knight", "Attack", "enemyLayers"}), (nlohmann::json{"Enemy", "Boss"}));
    ASSERT_EQ(model.set_field({"Knight", "Attack", "enemyLayers"}, R"(["Boss"])"), "");
    // Braces round a single string make a JSON list of one item, not a bare string.
    EXPECT_EQ(model.value({"Knight", "Attack", "enemyLayers"}), (nlohmann::json{"Boss"}));
    EXPECT_EQ(model.copy_of("Knight"), "a copy of 'Knight' (templates/Knight.json)");
    EXPECT_EQ(model.template_of("Knight"), "@Knight");
    // An object that is no copy of a template gives an empty string.
    EXPECT_EQ(model.copy_of("Spawner"), "");
}

}  // namespace
}  // namespace ek::test
