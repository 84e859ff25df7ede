// The workbench's saves: an edit written back into the file its object came from, as the
// data writes it, every other byte as it was; a copy's change into the copy or its
// template; undo and redo; the object copied out as its data wrote it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/workbench/workbench_model.h"
#include "support/game_fixture.h"
#include "support/program.h"

namespace ek::test {
namespace {

namespace fs = std::filesystem;

// A behaviour with the kinds of field a save writes differently: a float, refs, a list of
// refs, a colour.
class Crank : public Behaviour {
    EK_TYPE(Crank) {
        d.field(EK_MEMBER(speed)).field(EK_MEMBER(target)).field(EK_MEMBER(marks)).field(EK_MEMBER(tint));
    }
    float speed = 1;
    Ref<Object> target;
    std::vector<Ref<Object>> marks;
    Color tint{1, 1, 1, 1};
};

const char* const kTemplate = R"({
  "name": "Crate",
  "tag": "Box",
  "components": [{"type": "Crank", "speed": 2, "target": "./Lid"}],
  "children": [{"name": "Lid", "position": [0, 1]}]
}
)";

const char* const kScene = R"({
  "objects": [
    {"name": "Crate", "template": "Crate", "position": [1, 0]},
    {
      "name": "Post",
      "position": [0.5, 0],
      "components": [{"type": "Crank", "speed": 0.90, "tint": [1, 0.5, 0.25]}],
      "children": [{"name": "Knob", "position": [0, 2]}]
    }
  ]
}
)";

// A world of its own on the folder, with its store of templates: a template saved is read
// anew by the next one.
struct Yard {
    explicit Yard(const std::string& dir) {
        register_all_types();
        world.set_data_dir(dir);
        world.log().set_echo(false);
        loaded = world.load_scene_now("Yard");
    }
    Object& at(const std::string& path) { return *world.find_path(path); }
    World world;
    WorkbenchModel model{world};
    bool loaded = false;
};

class WorkbenchSave : public ::testing::Test {
protected:
    WorkbenchSave() {
        static const bool registered = (register_all_types(), Registry::types().add<Crank>(), true);
        (void)registered;
        dir = temp_dir("ek_save");
        fs::create_directories(dir + "/scenes");
        fs::create_directories(dir + "/templates");
        for (const char* f : {"layers.json", "build_order.json"}) fs::copy_file(test_data_dir() + "/" + f, dir + "/" + f);
        write(kScene, kTemplate);
        reopen();
    }
    ~WorkbenchSave() override { fs::remove_all(dir); }
    void write(const std::string& scene_text, const std::string& crate_text) {
        std::ofstream(dir + "/scenes/Yard.json") << scene_text;
        std::ofstream(dir + "/templates/Crate.json") << crate_text;
    }
    void reopen() {
        yard = std::make_unique<Yard>(dir);
        EXPECT_TRUE(yard->loaded);
    }
    std::string scene() { return slurp(dir + "/scenes/Yard.json"); }
    std::string crate() { return slurp(dir + "/templates/Crate.json"); }
    std::string save() {
        std::vector<std::string> files;
        return model().save(files);
    }
    WorkbenchModel& model() { return yard->model; }
    Object& at(const std::string& path) { return yard->at(path); }
    // The text with each of `edits` (what was, what is) made once.
    static std::string with(std::string text, const std::vector<std::pair<std::string, std::string>>& edits) {
        for (const auto& [from, to] : edits) {
            const auto at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) text.replace(at, from.size(), to);
        }
        return text;
    }

    std::string dir;
    std::unique_ptr<Yard> yard;
};

TEST_F(WorkbenchSave, WritesEachEditWhereItsObjectWasWritten) {
    using Target = WorkbenchModel::Target;
    struct Case {
        const char* what;
        FieldPath at;
        const char* value;
        Target target;
        std::vector<std::pair<std::string, std::string>> scene, crate;  // what changes in each file
    };
    const Case cases[] = {
        {"a float, shortest", {"Post", "Crank", "speed"}, "0.2", Target::own, {{"\"speed\": 0.90", "\"speed\": 0.2"}}, {}},
        {"a colour keeps its three numbers", {"Post", "Crank", "tint"}, "[1, 0.5, 0.5]", Target::own,
         {{"[1, 0.5, 0.25]", "[1, 0.5, 0.5]"}}, {}},
        {"a ref inside the entry's tree", {"Post", "Crank", "target"}, "\"Post/Knob\"", Target::own,
         {{"\"tint\": [1, 0.5, 0.25]}", "\"tint\": [1, 0.5, 0.25], \"target\": \"./Knob\"}"}}, {}},
        {"a list of refs by scene path", {"Post", "Crank", "marks"}, "[\"Crate/Lid\"]", Target::own,
         {{"\"tint\": [1, 0.5, 0.25]}", "\"tint\": [1, 0.5, 0.25], \"marks\": [\"Crate/Lid\"]}"}}, {}},
        {"a position of two numbers stays two", {"Post/Knob", "", "position"}, "[0.0625, 2]", Target::own,
         {{"\"name\": \"Knob\", \"position\": [0, 2]", "\"name\": \"Knob\", \"position\": [0.0625, 2]"}}, {}},
        {"a copy's field, into the copy", {"Crate", "Crank", "speed"}, "3", Target::own,
         {{"\"position\": [1, 0]}", "\"position\": [1, 0], \"components\": [{\"type\": \"Crank\", \"speed\": 3}]}"}}, {}},
        {"a copy's field, into its template", {"Crate", "Crank", "speed"}, "3", Target::template_, {},
         {{"\"speed\": 2", "\"speed\": 3"}}},
        {"a copy's child, into the copy", {"Crate/Lid", "", "position"}, "[0, 1.5]", Target::own,
         // past the line's width the entry opens, one key a line
         {{"{\"name\": \"Crate\", \"template\": \"Crate\", \"position\": [1, 0]}",
           "{\n      \"name\": \"Crate\",\n      \"template\": \"Crate\",\n      \"position\": [1, 0],\n"
           "      \"children\": [{\"name\": \"Lid\", \"position\": [0, 1.5]}]\n    }"}},
         {}},
        {"a copy's child, into its template", {"Crate/Lid", "", "position"}, "[0, 1.5]", Target::template_, {},
         {{"[0, 1]", "[0, 1.5]"}}},
        {"a copy's own key, into its template", {"Crate", "", "tag"}, "\"Crate\"", Target::template_, {},
         {{"\"tag\": \"Box\"", "\"tag\": \"Crate\""}}},
        // The copy's ref to itself is the template's to itself.
        {"a copy's ref into its own tree, into its template", {"Crate", "Crank", "target"}, "\"Crate\"",
         Target::template_, {}, {{"\"target\": \"./Lid\"", "\"target\": \".\""}}},
    };
    const std::string scene0 = scene(), crate0 = crate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reopen();
        ASSERT_EQ(model().set_field(c.at, c.value), "");
        const nlohmann::json set = model().value(c.at);
        ASSERT_EQ(model().pending().size(), 1u);
        model().choose(0, c.target);
        ASSERT_EQ(save(), "");
        EXPECT_EQ(scene(), with(scene0, c.scene));
        EXPECT_EQ(crate(), with(crate0, c.crate));
        reopen();  // what was saved loads as it was set
        EXPECT_EQ(model().value(c.at), set) << scene();
        write(scene0, crate0);
    }
}

TEST_F(WorkbenchSave, UndoAndRedoTakeEveryEditBackAndASaveOfTheOriginalWritesNothing) {
    const std::string scene0 = scene();
    ASSERT_EQ(model().set_field({"Post", "", "position"}, "[2, 0]"), "");
    for (float x : {2.5f, 3.0f}) ASSERT_EQ(model().set_field({"Post", "", "position"}, "[" + std::to_string(x) + ", 0]", true), "");
    ASSERT_EQ(model().set_active("Post/Knob", false), "");
    ASSERT_EQ(model().set_field({"Post", "Crank", "speed"}, "4"), "");
    EXPECT_EQ(at("Post").local_position().x, 3.0f);
    EXPECT_EQ(model().undo(), "");  // the speed
    EXPECT_EQ(model().undo(), "");  // the knob
    EXPECT_TRUE(at("Post/Knob").active_self());
    EXPECT_EQ(model().undo(), "");  // the whole drag at once
    EXPECT_EQ(at("Post").local_position().x, 0.5f);
    EXPECT_FALSE(model().can_undo());
    EXPECT_EQ(save(), "");
    EXPECT_EQ(scene(), scene0);
    EXPECT_EQ(model().redo(), "");
    EXPECT_EQ(at("Post").local_position().x, 3.0f);
    EXPECT_EQ(save(), "");
    EXPECT_EQ(scene(), with(scene0, {{"\"position\": [0.5, 0]", "\"position\": [3, 0]"}}));
}

TEST_F(WorkbenchSave, AChangeToACopyAsksWhereItGoesUnlessOnlyItsTemplateHoldsIt) {
    ASSERT_EQ(model().set_field({"Crate", "Crank", "speed"}, "5"), "");
    EXPECT_NE(save(), "");  // not yet said where
    EXPECT_EQ(model().pending()[0].target, WorkbenchModel::Target::ask);
    EXPECT_EQ(model().copy_of("Crate"), "a copy of 'Crate' (templates/Crate.json)");

    // A copy made while the game runs has no entry: its template holds the change, and
    // where it stands is where the game put it, not data.
    Object& spawned = yard->world.instantiate(*yard->world.load_template("Crate"), {4, 0, 0});
    const std::string path = model().path_of(spawned);
    EXPECT_EQ(path, "Crate[1]");
    EXPECT_EQ(model().copy_of(path), "a copy of 'Crate' (templates/Crate.json), made while the game ran");
    ASSERT_EQ(model().set_field({path, "", "position"}, "[5, 0]"), "");
    ASSERT_EQ(model().set_field({path, "Crank", "tint"}, "[0, 1, 0]"), "");
    ASSERT_EQ(model().pending().size(), 2u);
    EXPECT_EQ(model().pending()[1].target, WorkbenchModel::Target::template_);
    model().choose(0, WorkbenchModel::Target::own);
    ASSERT_EQ(save(), "");
    EXPECT_NE(crate().find("\"tint\": [0, 1, 0, 1]"), std::string::npos) << crate();
    EXPECT_EQ(yard->world.load_template("Crate")->get<Crank>().tint, (Color{0, 1, 0, 1}));  // later copies carry it
}

// The last edit, of which the panel offers to apply a copy's change to its template, is the
// newest that stands: an undo takes it back with the edit, a redo brings it again.
TEST_F(WorkbenchSave, TheLastEditIsTheNewestThatStands) {
    const FieldPath speed{"Crate", "Crank", "speed"}, place{"Crate", "", "position"};
    ASSERT_EQ(model().set_field(speed, "5"), "");
    ASSERT_EQ(model().set_field(place, "[2, 0]"), "");
    EXPECT_EQ(model().last_edit(), place);
    ASSERT_EQ(model().undo(), "");
    EXPECT_EQ(model().last_edit(), speed);
    ASSERT_EQ(model().undo(), "");
    EXPECT_TRUE(model().last_edit().object.empty());
    ASSERT_EQ(model().redo(), "");
    EXPECT_EQ(model().last_edit(), speed);
}

TEST_F(WorkbenchSave, AStoredTemplateNamesNoObjectOfTheScene) {
    ASSERT_EQ(model().set_field({"Crate", "Crank", "target"}, "\"Post\""), "");
    EXPECT_EQ(model().apply_to_template({"Crate", "Crank", "target"}),
              "the template 'Crate' (templates/Crate.json) cannot name 'Post', an object of the scene");
    EXPECT_EQ(yard->world.load_template("Crate")->get<Crank>().target.get(), yard->world.load_template("Crate")->child("Lid").get());
    model().choose(0, WorkbenchModel::Target::own);  // the copy's own entry may
    ASSERT_EQ(save(), "");
    EXPECT_NE(scene().find("\"components\": [{\"type\": \"Crank\", \"target\": \"Post\"}]"), std::string::npos) << scene();
}

TEST_F(WorkbenchSave, RefusesAFileChangedSinceItLoadedAndWritesNothing) {
    ASSERT_EQ(model().set_field({"Post", "Crank", "speed"}, "7"), "");
    ASSERT_EQ(model().set_field({"Crate", "Crank", "speed"}, "7"), "");
    model().choose(1, WorkbenchModel::Target::template_);
    const std::string moved = with(scene(), {{"{\"name\": \"Crate\", \"template\": \"Crate\", \"position\": [1, 0]},\n", ""}}) ;
    std::ofstream(dir + "/scenes/Yard.json") << moved;  // saved by hand, not loaded yet
    const std::string crate0 = crate();
    const std::string error = save();
    EXPECT_NE(error.find("scenes/Yard.json has changed since 'Post' was made from it"), std::string::npos) << error;
    EXPECT_EQ(scene(), moved);
    EXPECT_EQ(crate(), crate0);
    EXPECT_EQ(model().pending().size(), 3u);  // kept for a save once it has loaded (the template's joined)
}

TEST_F(WorkbenchSave, CopiesTheObjectAsItsDataWroteItOrAsItStands) {
    at("Post").get<Crank>().speed = 8;  // the game's own change: state, not data
    EXPECT_EQ(model().copy_data("Post").text,
              "{\n  \"name\": \"Post\",\n  \"position\": [0.5, 0],\n"
              "  \"components\": [{\"type\": \"Crank\", \"speed\": 0.90, \"tint\": [1, 0.5, 0.25]}],\n"
              "  \"children\": [{\"name\": \"Knob\", \"position\": [0, 2]}]\n}");
    ASSERT_EQ(model().set_field({"Post", "Crank", "speed"}, "0.3"), "");  // an edit not saved yet is in it
    EXPECT_NE(model().copy_data("Post").text.find("\"speed\": 0.3,"), std::string::npos);
    const std::string state = model().copy_state("Post").text;
    EXPECT_NE(state.find("\"speed\": 0.3"), std::string::npos) << state;  // shortest floats
    EXPECT_NE(state.find("\"tint\": [1, 0.5, 0.25, 1]"), std::string::npos) << state;
    Object& spawned = yard->world.instantiate(*yard->world.load_template("Crate"), {4.5f, 0, 0});
    EXPECT_EQ(model().copy_data(model().path_of(spawned)).text, R"({"name": "Crate", "template": "Crate", "position": [4.5, 0]})");
}

// Every shipped scene saved with each value of each object set to what its data gives
// it: not one byte changes. Then a move saved is the one value that changes, and its undo saved
// gives the file back.
class ShippedSave : public GameTest {};

TEST_F(ShippedSave, EveryShippedSceneRoundTripsByteForByte) {
    const std::string dir = temp_dir("ek_shipped_save");
    fs::copy(source_dir() + "/data", dir, fs::copy_options::recursive);
    world.set_data_dir(dir);
    std::vector<std::string> scenes;
    for (const auto& e : fs::directory_iterator(dir + "/scenes")) scenes.push_back(e.path().stem().string());
    std::sort(scenes.begin(), scenes.end());
    auto files = [&dir] {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file()) out[e.path().string()] = slurp(e.path().string());
        return out;
    };
    const auto before = files();
    // The first file that differs from what it was, with its text now ("" when none does).
    auto changed = [&] {
        for (const auto& [path, text] : files()) {
            const std::string& was = before.at(path);
            if (was == text) continue;
            std::size_t at = 0;
            while (at < was.size() && at < text.size() && was[at] == text[at]) ++at;
            const std::size_t from = at < 60 ? 0 : at - 60;
            return path + ": was ..." + was.substr(from, 120) + "\n is ..." + text.substr(from, 120);
        }
        return std::string();
    };
    for (const std::string& name : scenes) {
        SCOPED_TRACE(name);
        WorkbenchModel model(world);
        // Built and not started: every value is the data's, before the game's code has
        // changed any (a label set at start).
        ASSERT_TRUE(impl_of(world).check_scene(name));
        for (const WorkbenchModel::Node& n : model.tree()) {
            for (const char* key : {"position", "rotation", "scale", "active", "tag", "layer"})
                ASSERT_EQ(model.set_field({n.path, "", key}, model.value({n.path, "", key}).dump()), "") << n.path;
            for (const WorkbenchModel::ComponentView& c : model.components(n.path))
                for (const WorkbenchModel::FieldView& f : model.fields(n.path, c.name)) {
                    const FieldKind kind = f.info->type->kind;
                    if (!f.info->settable || kind == FieldKind::call ||
                        (kind == FieldKind::list && f.info->type->element->kind == FieldKind::call))
                        continue;  // calls are bound by the data alone
                    ASSERT_EQ(model.set_field({n.path, c.name, f.info->name}, f.value.dump()), "") << n.path << " " << c.name;
                }
        }
        for (std::size_t i = 0; i < model.pending().size(); ++i) model.choose(i, WorkbenchModel::Target::own);
        std::vector<std::string> written;
        ASSERT_EQ(model.save(written), "");
        EXPECT_TRUE(written.empty()) << written.front();
        ASSERT_EQ(changed(), "");

        // The first object whose entry writes its place, moved by one art pixel: one value
        // changes.
        ASSERT_TRUE(load(name));
        std::string first;
        for (const WorkbenchModel::Node& n : model.tree())
            if (first.empty() && model.copy_data(n.path).text.find("\"position\"") != std::string::npos) first = n.path;
        ASSERT_FALSE(first.empty());
        const nlohmann::json was = model.value({first, "", "position"});
        nlohmann::json moved = was;
        moved[0] = was[0].get<float>() + 0.0625f;
        ASSERT_EQ(model.set_field({first, "", "position"}, moved.dump()), "");
        ASSERT_EQ(model.save(written), "");
        const std::string file = dir + "/scenes/" + name + ".json";
        EXPECT_NE(slurp(file), before.at(file));
        ASSERT_TRUE(load(name));
        EXPECT_EQ(model.value({first, "", "position"}), moved);
        ASSERT_EQ(model.set_field({first, "", "position"}, was.dump()), "");
        ASSERT_EQ(model.save(written), "");
        ASSERT_EQ(changed(), "");
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace ek::test
