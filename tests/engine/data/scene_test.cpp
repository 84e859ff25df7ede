// Scenes from data: loading by name and position, refused names, errors that say where.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/probe.h"
#include "engine/store/file_settings.h"
#include "platform/particles.h"
#include "support/world_fixture.h"

namespace ek::test {
namespace {

// Loads small scenes and templates from the test data and checks what the world then holds and
// what its log says. A Probe component in those files carries a number and a label, so a test can
// tell which scene or template an object came from; marker() reads the number of the object tagged
// Marker. A load by load_scene waits for a frame to end, so those tests step a frame before they
// look, while load() has its result at once. Tests that read the log for a refusal often clear it
// first, so that an earlier message cannot pass for the expected one.
class SceneTest : public WorldTest {
protected:
    // Scene data that names an unknown component type is an error, so Probe is registered before a
    // test can load anything.
    SceneTest() { register_probe(); }
    int marker() {
        Ref<Object> m = world.find_with_tag("Marker");
        // 0 means that no object has the tag; First gives 1 and Second gives 2.
        return m ? m->get<Probe>().value : 0;
    }
};

TEST_F(SceneTest, LoadsTakeEffectAtTheEndOfTheFrame) {
    ASSERT_TRUE(load("First"));
    EXPECT_EQ(world.active_scene_index(), 0);
    world.load_scene("Second");
    // The request alone changes nothing: First is still in place until the frame has run.
    EXPECT_EQ(marker(), 1);
    frames(1);
    EXPECT_EQ(marker(), 2);
    EXPECT_EQ(world.scene_name(), "Second");
    world.load_scene(0);
    frames(1);
    EXPECT_EQ(marker(), 1);
}

// What the settings were handed before a load is on the disk when the load is done.
TEST_F(SceneTest, ALoadWaitsForTheSettingsWrite) {
    std::string dir = ::testing::TempDir() + "ek_scene_XXXXXX";
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    {
        auto owned = std::make_unique<FileSettings>(dir + "/settings.json", world.log());
        // Ownership moves to the world but the object stays where it is, so this reference holds
        // until the world is given other settings.
        FileSettings& store = *owned;
        world.set_settings(std::move(owned));
        store.set_int("HighScore", 7);
        store.flush();  // handed to the writer, which the frame does not wait for
        ASSERT_TRUE(load("First"));
        // Nothing here waits for the writer, so a count of 1 can only be relied on if the load
        // itself waited.
        EXPECT_EQ(store.writes(), 1u) << "the load saw the write done";
        world.set_settings(std::make_unique<MemorySettings>());
    }
    std::filesystem::remove_all(dir);
}

TEST_F(SceneTest, AMissingSceneLeavesTheCurrentOne) {
    struct Case {
        const char* what;
        std::function<void(World&)> load;
        const char* logged;
    };
    const Case cases[] = {
        {"no such file", [](World& w) { w.load_scene("Brokn"); }, "no scene 'Brokn' (did you mean 'Broken'?)"},
        {"past the end", [](World& w) { w.load_scene(2); }, "no scene at position 2"},
        {"negative", [](World& w) { w.load_scene(-1); }, "no scene at position -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(load("First"));
        world.log().clear();
        c.load(world);
        frames(1);
        EXPECT_EQ(marker(), 1);
        EXPECT_TRUE(world.log().contains(c.logged));
    }
}

TEST_F(SceneTest, NamesThatLeaveTheDataFolderAreRefused) {
    // The name itself is judged, not where it leads: First/../First would end at a real scene and
    // is refused all the same.
    for (const char* name : {"../data/scenes/First", "/etc/passwd", "First/../First", "", "a b", "..", "First.json"}) {
        SCOPED_TRACE(name);
        world.log().clear();
        EXPECT_FALSE(world.load_scene_now(name));
        EXPECT_TRUE(world.log().contains("not a scene name"));
        EXPECT_TRUE(world.load_template(name) == nullptr);
    }
}

TEST_F(SceneTest, DataErrorsNameTheFileTheObjectAndTheField) {
    // Faults inside objects do not fail the load; each is logged and the rest of the scene is
    // built.
    ASSERT_TRUE(load("Broken"));
    const std::string file = test_data_dir() + "/scenes/Broken.json";
    for (const char* expected : {
             "object 'Root/Kid': Probe.value: expected a whole number, got \"three\"",
             "object 'Root/Kid': Probe.peer: no object 'Root/Nobody'",
             "object 'Root/Kid': Probe: unknown field 'colour'",
             "object 'Root/Kid': components: item 1: unknown component type 'NoSuchThing'",
             // The engine fills a behaviour's own components; data that names one is refused.
             "object 'Root/Kid': Attack: field 'anim' is not set from data",
             "object 'Fine': layer: no layer \"Underground\"",
             "object 'Fine': Probe.other: not a template name: '@../escape'",
         }) {
        EXPECT_TRUE(world.log().contains(file + ": " + expected)) << expected;
    }
    // What could be read is there: the good object and its probe.
    ASSERT_NE(world.find_path("Fine"), nullptr);
    EXPECT_EQ(world.find_path("Fine")->get<Probe>().label, "fine");
}

TEST_F(SceneTest, ATemplateMadeFromATemplateIsStoredLikeOne) {
    ASSERT_TRUE(load("First"));
    // Loading a template stores an object outside the scene: it can be read and copied, but a
    // search by tag does not find it.
    Ref<Object> ember = world.load_template("Ember");
    ASSERT_TRUE(ember);
    EXPECT_TRUE(ember->is_template());
    EXPECT_EQ(ember->tag(), "Ember");
    EXPECT_EQ(ember->get<Particles>().burst, 3);       // its own value
    EXPECT_EQ(ember->get<Particles>().lifetime, 0.5f);  // the inner template's
    ASSERT_NE(ember->child("Core"), nullptr);
    EXPECT_TRUE(world.find_with_tag("Ember") == nullptr);  // not in the scene
    journal().clear();
    // Start comes once, before the first of the two frames. Ember's own probe, labelled core,
    // would add lines here if stored objects were run.
    frames(2);
    // The stored copy's probe takes no part in the frame.
    EXPECT_EQ(journal(), (std::vector<std::string>{"one.start", "one.frame", "one.late", "one.frame", "one.late"}));
    Object& copy = world.instantiate(*ember, {});
    EXPECT_EQ(copy.get<Particles>().burst, 3);
    EXPECT_EQ(copy.get<Particles>().lifetime, 0.5f);
    EXPECT_EQ(copy.child("Core")->get<Probe>().label, "core");
    EXPECT_TRUE(copy.active());
}

TEST_F(SceneTest, TemplatesThatCopyThemselvesAreAnErrorNotALoop) {
    EXPECT_TRUE(world.load_template("Loop") == nullptr);
    EXPECT_TRUE(world.log().contains("Loop.json: the template copies itself (through Loop, LoopBack)"));
    // One of a scene's own templates naming itself means no stored template of that name.
    ASSERT_TRUE(load("SelfTemplate"));
    const std::string file = test_data_dir() + "/scenes/SelfTemplate.json: ";
    EXPECT_TRUE(world.log().contains(file + "object 'Probe': template: the scene's template 'Probe' copies itself"));
    EXPECT_TRUE(world.log().contains(file + "object 'Nest/Egg': template: the scene's template 'Nest' copies itself"));
    EXPECT_FALSE(world.log().contains("cannot open"));
    EXPECT_TRUE(world.find_path("Fine"));
}

TEST_F(SceneTest, AStoredTemplateWhoseRootIsRenamedSurvivesSceneLoads) {
    // One load would not show the fault this guards against: the later rounds replace a scene that
    // already used the template, and must still find it although its root has another name than
    // its file.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(load("UsesRenamed"));
        Ref<Object> t = at("User").get<Probe>().other;
        ASSERT_TRUE(t);
        EXPECT_EQ(t->name(), "NotItsFileName");
        EXPECT_EQ(world.instantiate(*t, {}).get<Probe>().label, "renamed");
    }
}

// A copy of one of the scene's own templates placed in the scene has the refs a copy made
// while the game runs has: to other templates, to scene objects, to its own children;
// what its entry sets itself wins, and a template built on a template passes them on.
TEST_F(SceneTest, ATemplatePlacedInTheSceneHasItsRefsAsASpawnedCopy) {
    ASSERT_TRUE(load("Placed"));
    expect_no_errors();
    // Where each ref of the copy leads, its own objects told as such.
    auto refs_of = [](Object& o) {
        auto name = [&o](const Object* x) -> std::string {
            if (!x) return "null";
            if (x == &o) return "itself";
            if (x == o.child("Hand").get()) return "its hand";
            return x->path();
        };
        const Probe& p = o.get<Probe>();
        std::string r = "other " + name(p.other.get()) + ", peer " + name(p.peer ? &p.peer->object() : nullptr) + ", others";
        for (const Ref<Object>& x : p.others) r += " " + name(x.get());
        return r + ", the hand's other " + name(o.child("Hand")->get<Probe>().other.get());
    };
    const std::string walker = "other Spark, peer Boss, others its hand Boss, the hand's other itself";
    EXPECT_EQ(refs_of(at("PlacedWalker")), walker);
    EXPECT_EQ(refs_of(at("PlacedRunner")), "other Spark, peer null, others its hand Boss, the hand's other itself");
    EXPECT_EQ(refs_of(at("Holder/Deep")), "other Spark, peer Boss, others Boss, the hand's other itself");
    for (const char* name : {"Walker", "Runner"}) {
        SCOPED_TRACE(name);
        Object& t = *impl_of(world).inline_templates.at(name);
        EXPECT_EQ(refs_of(world.instantiate(t, {})), refs_of(at(std::string("Placed") + name)));
    }
}

TEST_F(SceneTest, AFileThatIsNotJsonIsAnErrorAndNothingChanges) {
    ASSERT_TRUE(load("First"));
    EXPECT_FALSE(load("NotJson"));
    EXPECT_TRUE(world.log().contains("NotJson.json: not valid JSON"));
    EXPECT_FALSE(load("Absent"));
    EXPECT_TRUE(world.log().contains("no scene 'Absent': no file " + test_data_dir() + "/scenes/Absent.json"));
    EXPECT_EQ(marker(), 1);
}

}  // namespace
}  // namespace ek::test
