// What the pixel font lacks is drawn in the font the world was handed (the runner hands
// it the one the host found); the text renderer looks for none of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/world_impl.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "support/program.h"
#include "support/world_fixture.h"

namespace ek::test {
namespace {

TEST(TextRender, TextIsDrawnInTheFontTheWorldWasHanded) {
    register_all_types();
    const std::string dir = temp_dir("ek_font");
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir + "/not_a_font.ttf") << "plain text\n";
    struct Case {
        const char* what;
        std::string font;
        std::string error;  // "": drawn
    };
    const Case cases[] = {
        {"the host's font", host_font(), ""},
        {"none", "", "UiText on 'Label': no font found for \"DejaVu Sans\""},
        {"a file that is not a font", dir + "/not_a_font.ttf", "UiText on 'Label': " + dir + "/not_a_font.ttf: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;  // no data folder, so no pixel font: every character is the font's
        w.log().set_echo(false);
        impl_of(w).font_file = c.font;
        impl_of(w).system<DrawList>().add_reader();
        Object& label = w.create_object("Label");
        label.add<UiRect>().size = {400, 80};
        UiText& text = label.add<UiText>();
        text.text = "Ember";
        w.step_frame(1.0f / 60);
        EXPECT_EQ(text.rendered().w > 0, c.error.empty());
        if (c.error.empty())
            EXPECT_FALSE(w.log().contains("UiText"));
        else
            EXPECT_TRUE(w.log().contains(c.error)) << (w.log().recent().empty() ? "" : w.log().recent().back().text);
    }
    std::filesystem::remove_all(dir);
}

// The browser has no font file: a character the pixel font lacks stands in as '?' (one
// for a whole UTF-8 sequence), so a line is never lost.
TEST(TextRender, WithoutAFontFileThePixelFontStandsInForWhatItLacks) {
    register_all_types();
    World w;
    w.log().set_echo(false);
    w.set_data_dir(source_dir() + "/data");  // the game's pixel font
    impl_of(w).font_file = "";
    impl_of(w).system<DrawList>().add_reader();
    auto label = [&](const char* name, std::string line) -> UiText& {
        Object& o = w.create_object(name);
        o.add<UiRect>().size = {400, 80};
        UiText& text = o.add<UiText>();
        text.text = std::move(line);
        return text;
    };
    UiText& plain = label("Plain", "Ember?");
    UiText& accented = label("Accented", "Ember\xC3\xA9");  // é, two bytes
    UiText& control = label("Control", "Ember\t");
    w.step_frame(1.0f / 60);
    ASSERT_GT(plain.rendered().w, 0);
    EXPECT_EQ(accented.rendered().w, plain.rendered().w);
    EXPECT_EQ(control.rendered().w, plain.rendered().w);
    EXPECT_FALSE(w.log().contains("UiText"));
}

}  // namespace
}  // namespace ek::test
