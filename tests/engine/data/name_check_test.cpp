// Every name that data uses is checked where it is written: a slip of the hand is one
// error line naming the file, the object and the field, with the nearest names there are;
// the workbench refuses what the loader would report.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/names.h"
#include "engine/workbench/workbench_model.h"
#include "support/data_copy.h"

namespace ek::test {
namespace {

// did_you_mean gives text to be put straight behind a message: it starts with its own space, and
// is empty when there is nothing to suggest.
TEST(NearestNames, AreTheFewClosestWithinASlipOfTheHand) {
    // The three background names differ only in their last part, so a row shows whether just the
    // closest are offered and not every name with the same beginning.
    const std::vector<std::string> known = {"background/far", "background/mid", "background/near", "Soldier", "Knight"};
    struct Case {
        const char* name;
        const char* said;
    };
    // "background/nar" is one letter from both "far" and "near", so both are named, while "mid" is
    // too different. A name that differs only in case is offered, but one that is already known
    // gets no suggestion.
    const Case cases[] = {
        {"background/farr", " (did you mean 'background/far'?)"},
        {"background/fra", " (did you mean 'background/far'?)"},  // two letters swapped
        {"background/nar", " (did you mean 'background/far' or 'background/near'?)"},
        {"soldier", " (did you mean 'Soldier'?)"},  // the case alone
        {"Knight", ""},                              // itself is no slip
        {"Dragon", ""},                              // too far from any
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(did_you_mean(c.name, known), c.said) << c.name;
}

// One misspelling and the message it must cause. `from` is text of the data file and `to` the same
// text with the slip, so a row breaks one name and leaves the rest of the file alone.
struct Slip {
    // Also the source of the test's name, so it has to stay unique once everything but letters and
    // digits is dropped.
    const char* what;
    // Relative to the test's data folder. It is the file where the name is written, which need not
    // be the scene that is loaded: the row for templates/Hud.json is seen by loading Wave.
    const char* file;
    const char* from;
    const char* to;
    const char* scene;  // loaded to see it
    const char* said;   // after the file's path
};

// DataCopyTest is already a gtest fixture, so only the parameter part is mixed in here;
// ::testing::TestWithParam would bring in a second Test base.
class NameCheckTest : public DataCopyTest, public ::testing::WithParamInterface<Slip> {};

TEST_P(NameCheckTest, ASlipIsOneLineWithTheNearestNames) {
    const Slip& s = GetParam();
    // The edit has to come before the load, because it is the loading of the file that must meet
    // the wrong name.
    edit(s.file, s.from, s.to);
    // A name that finds nothing is reported in the log, but the scene still loads.
    EXPECT_TRUE(load(s.scene));
    // Frames are run before the log is counted, so a message repeated on each update would make
    // the count more than one.
    frames(2);
    const std::string line = data_ + "/" + s.file + ": " + s.said;
    // Exactly one line: zero means the slip went unseen, two that it was reported twice. On
    // failure the last log line is printed, with a guard because back() on an empty log is
    // undefined.
    EXPECT_EQ(world.log().count_containing(line), 1u) << line << "\nlast: "
                                                      << (world.log().recent().empty() ? "" : world.log().recent().back().text);
}

// Scene and template messages name the object, component and field. Those for an animator name the
// state or the transition, counted from 0 and described with the names as written, so the
// misspelled target appears as (any -> Deth). A template reference is written with @ in the data
// but reported without it. The texts to replace include quotes or whole members, so that a shorter
// match elsewhere is not hit.
const Slip kSlips[] = {
    {"sprite", "scenes/Wave.json", "\"background/far\"", "\"background/farr\"", "Wave",
     "object 'Sky': Sprite.sprite: no sprite 'background/farr' (did you mean 'background/far'?)"},
    {"ui image", "templates/Hud.json", "\"ui/button_pause\"", "\"ui/buton_pause\"", "Wave",
     "object 'Hud/PauseButton': UiImage.sprite: no sprite 'ui/buton_pause' (did you mean 'ui/button_pause'?)"},
    {"sorting layer", "scenes/Wave.json", "\"sortingLayer\": \"Background\"", "\"sortingLayer\": \"Backgrund\"", "Wave",
     "object 'Sky': Sprite.sortingLayer: no sorting layer 'Backgrund' (did you mean 'Background'?)"},
    {"controller", "scenes/Wave.json", "\"controller\": \"soldier\"", "\"controller\": \"soldeir\"", "Wave",
     "object 'Soldier': AnimController.controller: no animation controller 'soldeir' (did you mean 'soldier'?)"},
    {"template", "scenes/Wave.json", "\"template\": \"Knight\"", "\"template\": \"Knigt\"", "Wave",
     "object 'Knight': template: no template 'Knigt' (did you mean 'Knight'?)"},
    {"template ref", "scenes/Wave.json", "\"@SoldierRemains\"", "\"@SoldierRemain\"", "Wave",
     "object 'Soldier': Enemy_Behavior.deathEffectPrefab: no template 'SoldierRemain' (did you mean 'SoldierRemains'?)"},
    {"layer", "scenes/Wave.json", "\"layer\": \"Enemy\"", "\"layer\": \"Enemys\"", "Wave",
     "object 'Soldier': layer: no layer \"Enemys\" in layers.json (did you mean 'Enemy'?)"},
    {"scene object", "scenes/Wave.json", "\"Warpdoor\": \"ExitDoor\"", "\"Warpdoor\": \"ExitDor\"", "Wave",
     "object 'Spawner': ActiveAgent.Warpdoor: no object 'ExitDor' (did you mean 'ExitDoor'?)"},
    {"scene", "scenes/Wave.json", "{\"type\": \"warpdoor\"}", "{\"type\": \"warpdoor\", \"scene\": \"Bos\"}", "Wave",
     "object 'ExitDoor': warpdoor.scene: no scene 'Bos' (did you mean 'Boss'?)"},
    {"sound", "scenes/Boss.json", "{\"type\": \"BossRiseSound\", \"boss\": \"Boss\"}",
     "{\"type\": \"BossRiseSound\", \"boss\": \"Boss\", \"sound\": \"rsie\"}", "Boss",
     "object 'BossSounds': BossRiseSound.sound: no sound 'rsie' (did you mean 'rise'?)"},
    {"animator's frame", "animators/soldier.json", "\"soldier/hurt_0\"", "\"soldier/hurt0\"", "Wave",
     "state 'Hurt': frames: no sprite 'soldier/hurt0' (did you mean 'soldier/hurt_0'?)"},
    {"animator's parameter", "animators/soldier.json", "{\"param\": \"TakeDam\"}", "{\"param\": \"TakeDmg\"}", "Wave",
     "transitions[1] (any -> Hurt): condition: no parameter 'TakeDmg' (did you mean 'TakeDam'?)"},
    {"animator's state", "animators/soldier.json", "\"to\": \"Death\"", "\"to\": \"Deth\"", "Wave",
     "transitions[0] (any -> Deth): to: no state 'Deth' (did you mean 'Death'?)"},
};

// Makes one test of each row. gtest accepts only letters, digits and underscores in such a name
// and wants each to be unique, so spaces and apostrophes are dropped: "animator's frame" becomes
// "animatorsframe".
INSTANTIATE_TEST_SUITE_P(Slips, NameCheckTest, ::testing::ValuesIn(kSlips), [](const auto& p) {
    std::string n;
    for (char c : std::string(p.param.what))
        if (std::isalnum(static_cast<unsigned char>(c))) n += c;
    return n;
});

// The same check reached through an edit in the workbench: set_field returns the reason for a
// refusal, or an empty string when the value was taken. The reason reads as the loader's does but
// without the file's path.
TEST_F(DataCopyTest, TheWorkbenchRefusesANameThatNamesNothing) {
    ASSERT_TRUE(load("Wave"));
    WorkbenchModel model(world);
    const FieldPath sky{"Sky", "Sprite", "sprite"};
    // The value is handed over as JSON text, so a string carries its own quotes inside the C++
    // literal.
    EXPECT_EQ(model.set_field(sky, "\"background/farr\""),
              "object 'Sky': Sprite.sprite: no sprite 'background/farr' (did you mean 'background/far'?)");
    // A refusal must leave the live component as it was; reading it back shows that the check
    // comes before the value is stored.
    EXPECT_EQ(at("Sky").get<Sprite>().sprite, "background/far");
    EXPECT_EQ(model.set_field(sky, "\"background/near\""), "");
    // The counterpart of the refusal: a known name reaches the component at once, with no frame
    // run in between.
    EXPECT_EQ(at("Sky").get<Sprite>().sprite, "background/near");
    // A scene name is checked as well as a sprite name, though it is used only when the door is
    // taken; the slip shows at the edit and not later in play.
    EXPECT_EQ(model.set_field({"ExitDoor", "warpdoor", "scene"}, "\"Bos\""),
              "object 'ExitDoor': warpdoor.scene: no scene 'Bos' (did you mean 'Boss'?)");
    EXPECT_EQ(model.set_field({"ExitDoor", "warpdoor", "scene"}, "\"\""), "");  // the next of the build order
}

}  // namespace
}  // namespace ek::test
