// A new kind of enemy is a template and one behaviour: the wave spawner sends and counts
// it, the sword strikes it and the code player fights it, none of them knowing its type.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "autoplay/autoplay.h"
#include "enemies/active_agent.h"
#include "game/strikable.h"
#include "game/threat.h"
#include "game/wave_member.h"
#include "platform/physics.h"
#include "support/data_copy.h"
#include "support/game_fixture.h"

namespace ek::test {
namespace {

// As a level maker would add one: it drifts at the knight and bursts at its second cut.
class Wisp : public Behaviour, public Strikable, public WaveMember, public Threat {
    EK_TYPE(Wisp);
    float speed = 2;

    static inline std::vector<Orders> enlisted;  // by every wisp of the test, in order
    static inline int cuts_taken = 0;

    void on_start() override { body = object().find<Body>(); }
    void on_fixed_step() override {
        if (!knight) return;
        body->set_velocity({knight->position().x < object().position().x ? -speed : speed, 0});
    }
    void TakeDamage(int) override {
        ++cuts_taken;
        if (++cuts == 2) world().destroy(object());
    }
    void enlist(const Orders& orders) override {
        enlisted.push_back(orders);
        mark = orders.spawnerTag;
        knight = orders.player;
    }
    void hunt(const Ref<Object>& k) override {
        if (!knight) knight = k;
    }
    const std::string& spawner_tag() const override { return mark; }
    std::optional<Sight> sight() const override {
        if (cuts >= 2) return std::nullopt;
        return Sight{Way::charges, 0.3f};
    }

private:
    int cuts = 0;
    std::string mark;
    Ref<Object> knight;
    Ref<Body> body;
};

void Wisp::describe(Describe<Wisp>& d) {
    d.field(EK_MEMBER(speed)).state(EK_MEMBER(cuts)).state(EK_MEMBER(mark)).state(EK_MEMBER(knight));
}

constexpr const char* kWispTemplate = R"({
  "name": "Wisp", "tag": "Enemy", "layer": "Enemy",
  "components": [
    {"type": "Body", "bodyType": "dynamic", "gravityScale": 0, "fixedY": true},
    {"type": "BoxShape", "isTrigger": true, "offset": [0, 0.9], "size": [0.6, 1.2]},
    {"type": "Wisp"}
  ]
})";

constexpr float kKindsDt = 1.0f / 30.0f;

class EnemyKindsTest : public GameTest {
protected:
    EnemyKindsTest() {
        static const bool registered = (Registry::types().add<Wisp>(), true);
        (void)registered;
        Wisp::enlisted.clear();
        Wisp::cuts_taken = 0;
        data.write("templates/Wisp.json", kWispTemplate);
        world.set_data_dir(data.dir());
    }
    // The wave level with wisps for soldiers: `count` of them in one wave numbered `wave`.
    ActiveAgent& wisps(int count, int wave = 0) {
        world.settings().set_float("PlayerHealth", 1e6f);  // the knight outlives every touch
        EXPECT_TRUE(load("Wave"));
        ActiveAgent& a = at("Spawner").get<ActiveAgent>();
        use_defaults(a);
        a.enemyPrefab = world.load_template("Wisp");
        a.numberOfEnemies = count;
        a.currentWave = a.numberOfWaves = wave;
        return a;
    }
    DataCopy data;
};

TEST_F(EnemyKindsTest, TheSpawnerGivesEachItsOrdersWithTheWavesRaises) {
    ActiveAgent& a = wisps(2, 2);
    frames(static_cast<int>(1.5f / kKindsDt), kKindsDt);
    ASSERT_EQ(Wisp::enlisted.size(), 2u);
    for (const WaveMember::Orders& o : Wisp::enlisted) {
        EXPECT_EQ(o.spawnerTag, a.object().tag());
        EXPECT_TRUE(o.player == &at("Knight"));
        EXPECT_EQ(o.extraDamage, 2);
        EXPECT_FLOAT_EQ(o.extraSpeed, 0.2f);
    }
}

// The code player fights them with the sword, the wave lasts until the last is gone, then
// it walks through the door to the next level.
TEST_F(EnemyKindsTest, TheCodePlayerCutsThemDownAndTheDoorOpensAfterTheLast) {
    ActiveAgent& a = wisps(3);
    Ref<Object> door = a.Warpdoor;
    Autoplay player("expert", 3);
    float opened = -1, last_gone = -1;
    for (int f = 0; f < static_cast<int>(60 / kKindsDt) && world.scene_name() == "Wave"; ++f) {
        player.step(world);
        world.step_frame(kKindsDt);
        if (world.scene_name() != "Wave") break;
        if (Wisp::enlisted.size() == 3 && world.count_with_tag("Enemy") == 0 && last_gone < 0) last_gone = world.time();
        if (door->active_self() && opened < 0) opened = world.time();
    }
    EXPECT_EQ(world.scene_name(), "Boss");
    EXPECT_EQ(Wisp::enlisted.size(), 3u);
    EXPECT_EQ(Wisp::cuts_taken, 6);
    ASSERT_GT(last_gone, 0);
    EXPECT_GE(opened, last_gone);
    for (const LogLine& l : world.log().recent()) EXPECT_NE(l.level, LogLevel::error) << l.text;
}

// What a kind lacks is said at load, one line each, naming the spawner's field.
TEST_F(EnemyKindsTest, ASpawnerSaysAtLoadWhatItsEnemyLacks) {
    struct Case {
        const char* what;
        const char* components;
        const char* tag;
        std::vector<std::string> lines;
    };
    const std::string field = data.dir() + "/scenes/Hollow.json: object 'Spawner': ActiveAgent.enemyPrefab: 'Kind' ";
    const Case cases[] = {
        {"whole", R"({"type": "Wisp"})", "Enemy", {}},
        {"the soldier's two behaviours", R"({"type": "Enemy_Behavior"}, {"type": "Enemy"})", "Enemy", {}},
        {"pursuit alone", R"({"type": "Enemy_Behavior"})", "Enemy", {"has no Strikable: the sword cannot hurt it"}},
        {"health alone",
         R"({"type": "Enemy"})",
         "Enemy",
         {"has no WaveMember: the wave cannot send or count it", "has no Threat: the code player cannot see it"}},
        {"untagged", R"({"type": "Wisp"})", "Untagged",
         {"is tagged 'Untagged': the sword and the wave's count look for 'Enemy'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data.write("templates/Kind.json", std::string(R"({"name": "Kind", "tag": ")") + c.tag +
                                              R"(", "components": [)" + c.components + "]}");
        data.write("scenes/Hollow.json", R"({"objects": [{"name": "Spawner", "components": [
            {"type": "ActiveAgent", "enemyPrefab": "@Kind", "enabled": false}]}]})");
        World w;
        w.log().set_echo(false);
        w.set_data_dir(data.dir());
        ASSERT_TRUE(w.load_scene_now("Hollow"));
        std::vector<std::string> errors;
        for (const LogLine& l : w.log().recent())
            if (l.level == LogLevel::error) errors.push_back(l.text);
        std::vector<std::string> want;
        for (const std::string& l : c.lines) want.push_back(field + l);
        EXPECT_EQ(errors, want);
    }
    // A template of a wave's own list is checked the same way, named by its place there.
    data.write("templates/Kind.json", R"({"name": "Kind", "tag": "Enemy", "components": [{"type": "Enemy_Behavior"}]})");
    data.write("scenes/Hollow.json", R"({"objects": [{"name": "Spawner", "components": [
        {"type": "ActiveAgent", "waveEnemies": [[], ["@Kind"]], "enabled": false}]}]})");
    World w;
    w.log().set_echo(false);
    w.set_data_dir(data.dir());
    ASSERT_TRUE(w.load_scene_now("Hollow"));
    EXPECT_TRUE(w.log().contains(data.dir() + "/scenes/Hollow.json: object 'Spawner': ActiveAgent.waveEnemies: item 1: "
                                              "item 0: 'Kind' has no Strikable: the sword cannot hurt it"));
}

}  // namespace
}  // namespace ek::test
