/*
 * Turns parsed JSON art into packed atlases and registers the sprites that point into them. The
 * public loaders pass a parsed document to load_doc, which reads defaults and palette, lets
 * FrameReader build frames, packs them and gives the result to commit. A plain load leaves
 * painting to a callback the texture library holds; a reload paints at once and swaps only if no
 * fault was counted. One ArtReport runs through all of it, carrying both the faults and the pixels
 * used, so it must be handed on from file to file for the shared limit to hold.
 */
#include "engine/render/art.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

#include "engine/core/world_impl.h"
#include "engine/data/data_faults.h"
#include "engine/data/json_read.h"
#include "engine/render/art_generators.h"
#include "engine/render/art_picture.h"
#include "platform/graphics.h"
#include "platform/world.h"

namespace ek {

namespace art {

namespace {

using json = nlohmann::json;

constexpr int kPad = 1;  // transparent gap between packed frames

// Neither '/' nor '.' gets through, so in "NAME/FRAME" the first slash ends the file's name, and
// commit can drop one file's sprites by the prefix "NAME/".
bool valid_name(std::string_view s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

}  // namespace

// --- decoding rows ---

ArtImage decode_rows(const json& rows, const Palette& pal) {
    // Two passes: the shape of all rows is proved first, so nothing is allocated for a malformed
    // frame and the second pass can index each row up to width unchecked.
    if (!rows.is_array() || rows.empty()) throw ArtError("rows must be a non-empty array of strings");
    std::size_t width = 0;
    for (std::size_t y = 0; y < rows.size(); ++y) {
        if (!rows[y].is_string()) throw ArtError("row " + std::to_string(y) + " is not a string");
        // The size is in bytes, so a character outside ASCII in a row counts as two or more
        // columns.
        const auto& s = rows[y].get_ref<const std::string&>();
        if (y == 0) width = s.size();
        else if (s.size() != width)
            throw ArtError("row " + std::to_string(y) + " is " + std::to_string(s.size()) + " wide, row 0 is " +
                           std::to_string(width));
    }
    // Reached by rows such as [""], which are strings of equal length and yet hold no pixel.
    if (width == 0) throw ArtError("rows are empty");
    if (width > kMaxFrameSide || rows.size() > kMaxFrameSide)
        throw ArtError("frame is larger than " + std::to_string(kMaxFrameSide) + " pixels each way");
    ArtImage img = blank(static_cast<int>(width), static_cast<int>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        const auto& s = rows[y].get_ref<const std::string&>();
        for (std::size_t x = 0; x < width; ++x) {
            char c = s[x];
            // Tested before the palette is asked: the pixel stays as blank() left it, and
            // read_palette refuses '.' as a key for the same reason.
            if (c == '.') continue;
            Rgba col;
            if (!pal.find(c, col))
                throw ArtError("row " + std::to_string(y) + ", column " + std::to_string(x) + ": character '" +
                               std::string(1, c) + "' is not in the palette");
            put(img, static_cast<int>(x), static_cast<int>(y), col);
        }
    }
    return img;
}

namespace {

// --- files ---

struct Frame {
    // The key under "frames", without the file's name; commit joins the two with a slash.
    std::string name;
    ArtImage img;  // empty until painted, for a generator that said its size
    Vec2 pivot;
    float ppu = 16;
    // Taken from img, or from the generator's parameters while img is still empty; packing and
    // sprites go by these alone.
    int w = 0, h = 0;
    int x = 0, y = 0;  // place in the atlas
    // Null for a frame whose pixels already exist; Atlas::paint tells the two cases apart by that.
    json generator;    // run when the atlas is painted
};

using DrawnFrames = std::map<std::string, ArtImage, std::less<>>;

// Read as doubles and checked before they become floats: 1e300 has no float.
bool read_pivot(const json& j, Vec2& out) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
    const double x = j[0].get<double>(), y = j[1].get<double>();
    // Negated so that a NaN, for which both comparisons are false, is refused as well. Nothing is
    // written to out on a refusal, so the caller's value stands.
    if (!(std::fabs(x) <= 1000 && std::fabs(y) <= 1000)) return false;
    out = {static_cast<float>(x), static_cast<float>(y)};
    return true;
}

bool read_ppu(const json& j, float& out) {
    if (!j.is_number()) return false;
    const double v = j.get<double>();
    if (!(v > 0 && v <= 10000)) return false;
    out = static_cast<float>(v);
    return true;
}

// What a frame costs with its gap on the right and below: 16 x 16 pixels count as 17 * 17 = 289.
std::int64_t padded_area(std::int64_t w, std::int64_t h) { return (w + kPad) * (h + kPad); }

// The size a generator's parameters ask for ("width"/"height", else "size"), clamped to
// what a frame may be; false when they do not say.
bool generator_size(const json& g, std::int64_t& w, std::int64_t& h) {
    if (!g.is_object()) return false;
    // A "width" that is present but not a number does not fall back to "size": the size is then
    // unknown, and the generator runs at load and judges the value itself.
    auto side = [&](const char* key, std::int64_t& out) {
        const json* v = g.contains(key) ? &g[key] : (g.contains("size") ? &g["size"] : nullptr);
        if (!v || !v->is_number()) return false;
        // Clamped while still a double, since converting one too large for the integer is
        // undefined. Fractions are cut: 20.7 gives 20, and 0 gives 1. If the generator then draws
        // another size, Atlas::paint reports it.
        out = static_cast<std::int64_t>(std::clamp(v->get<double>(), 1.0, static_cast<double>(kMaxFrameSide)));
        return true;
    };
    // Both sides are needed. {"width": 32, "size": 16} gives 32 x 16, while {"width": 32} alone
    // gives false.
    return side("width", w) && side("height", h);
}

// Shelf packing, tallest first: good enough for a few dozen frames per file.
bool pack(std::vector<Frame>& frames, int& aw, int& ah) {
    // Pointers are sorted rather than the frames, which keep the order they were read in and
    // receive their places through them. The vector must not grow meanwhile.
    std::vector<Frame*> order;
    long long area = 0;
    int widest = 1;
    for (auto& f : frames) {
        order.push_back(&f);
        area += static_cast<long long>(f.w + kPad) * (f.h + kPad);
        widest = std::max(widest, f.w + kPad);
    }
    // Stable, so frames of equal height stay in reading order and the same file is laid out the
    // same way each time.
    std::stable_sort(order.begin(), order.end(), [](const Frame* a, const Frame* b) { return a->h > b->h; });
    // Aims at a square. Four 16 x 16 frames have a padded area of 4 * 289 = 1156, whose root is
    // 34: two fit on a shelf, at x = 0 and 17, the next shelf starts at y = 17, and the height
    // also comes to 34.
    aw = std::max(widest, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(area)))));
    aw = std::min(aw, kMaxAtlasSide);
    int x = 0, y = 0, shelf = 0;
    for (Frame* f : order) {
        // The gap is left out of this test, so the last frame on a shelf may end flush with the
        // atlas edge.
        if (x + f->w > aw) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        f->x = x;
        f->y = y;
        x += f->w + kPad;
        // With the tallest first, the first frame on a shelf settles its height, and later ones
        // fit under it.
        shelf = std::max(shelf, f->h + kPad);
    }
    ah = std::max(1, y + shelf);
    return ah <= kMaxAtlasSide;
}

struct FileLoad {
    World& w;
    std::string file;  // shown in messages
    ArtReport& rep;
    // Logging and counting go together here, because load_doc compares the count before and after
    // to tell whether a file had a fault.
    void error(const std::string& what) {
        w.log().error("art " + printable(file) + ": " + what);
        ++rep.errors;
    }
};

// Puts "generator: " before an ArtError's message. Other exceptions pass through as they are, to
// the handlers in Atlas::paint and FrameReader::read_all.
ArtImage generate(const json& g, const Palette& pal, const DrawnFrames& drawn) {
    try {
        return run_generator(g, pal, drawn);
    } catch (const ArtError& e) {
        throw ArtError(std::string("generator: ") + e.what());
    }
}

// One file's frames, placed, waiting to be painted into its atlas. A generator that fails
// then, or draws another size than its parameters said, leaves its frame clear and says so.
struct Atlas {
    // Used for logging when the atlas is painted, which can be long after loading, so the world
    // must still be alive then.
    World* w;
    std::string name;
    int width;
    std::vector<Frame> frames;
    // This and the drawn frames are held by value, as load_doc's own have gone by the time a
    // deferred paint runs.
    Palette pal;
    DrawnFrames drawn;

    // The faults of its generators, each logged.
    int paint(std::uint8_t* dst) {
        // dst must hold the whole atlas, four bytes a pixel. Each frame has its own try, so one
        // bad generator costs only its own rectangle.
        int faults = 0;
        for (Frame& f : frames) {
            if (!f.generator.is_null()) {
                try {
                    f.img = generate(f.generator, pal, drawn);
                    // copy() reads exactly f.w by f.h pixels from the image and writes them to a
                    // rectangle packed for that size. A smaller picture would be read past its
                    // end, so any mismatch stops here.
                    if (f.img.w != f.w || f.img.h != f.h)
                        throw ArtError("generator drew " + std::to_string(f.img.w) + " x " + std::to_string(f.img.h) +
                                       " pixels, its parameters said " + std::to_string(f.w) + " x " + std::to_string(f.h));
                } catch (const std::exception& e) {
                    w->log().error("art " + printable(name + ".json") + ": frame '" + f.name + "': " + e.what());
                    ++faults;
                    continue;
                }
            }
            copy(f, dst);
        }
        // A second call would therefore find no frames, write nothing and return 0.
        frames = {};  // painted once: nothing of it is needed again
        drawn = {};
        return faults;
    }
    void copy(const Frame& f, std::uint8_t* dst) const {
        // Bytes in one row of the frame; the atlas has its own, longer row. For a frame at (17,
        // 17) in an atlas 34 wide, the first row lands at byte (17 * 34 + 17) * 4 = 2380.
        const std::size_t row = static_cast<std::size_t>(f.w) * 4;
        for (int y = 0; y < f.h; ++y)
            std::copy_n(&f.img.rgba[static_cast<std::size_t>(y) * row], row,
                        dst + (static_cast<std::size_t>(f.y + y) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(f.x)) * 4);
    }
};

// `read` is the file's text already parsed (or the reason it could not be). `whole`: a
// file with any fault changes nothing, and its pixels are made at once, so that a fault
// of a generator counts too (a file saved again while the game runs).
void load_doc(World& w, const std::string& name, const JsonRead& read, ArtReport& rep, bool whole = false);

void load_file(World& w, const std::filesystem::path& path, ArtReport& rep) {
    std::string name = path.stem().string();
    if (!valid_name(name)) {
        // Reports the full file name, since the stem is what was just refused.
        FileLoad{w, path.filename().string(), rep}.error("file name is not a valid art name ([A-Za-z0-9_-]+)");
        return;
    }
    load_doc(w, name, read_json_file(path.string()), rep);
}

void commit(World& w, const std::string& name, std::shared_ptr<Atlas> atlas, int aw, int ah, ArtReport& rep,
            bool whole);

// The file's own keys, and the pixels per unit and pivot its frames take unless they say.
void read_defaults(FileLoad& ctx, const json& doc, float& ppu, Vec2& pivot) {
    // An unknown key here is logged and the file still loads, unless it is a reload, where any
    // fault stops it. In a frame's own object it costs that frame.
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "palette" && it.key() != "frames" && it.key() != "pivot" && it.key() != "pixels_per_unit")
            ctx.error("unknown key '" + it.key() + "'");
    if (doc.contains("pixels_per_unit") && !read_ppu(doc["pixels_per_unit"], ppu)) {
        ctx.error("pixels_per_unit must be a number in (0, 10000]");
        ppu = 16;
    }
    if (doc.contains("pivot") && !read_pivot(doc["pivot"], pivot)) {
        ctx.error("pivot must be [x, y], each within 1000");
        pivot = {0.5f, 0.5f};
    }
}

Palette read_palette(FileLoad& ctx, const json& doc) {
    Palette pal;
    auto pj = doc.find("palette");
    // No palette is not a fault: a file may hold only generated frames.
    if (pj == doc.end()) return pal;
    if (!pj->is_object()) {
        ctx.error("palette must be an object");
        return pal;
    }
    for (auto e = pj->begin(); e != pj->end(); ++e) {
        const std::string& key = e.key();
        Rgba c;
        // The accepted range is 33 to 126, visible ASCII without the space. The casts keep a byte
        // above 127 from turning negative where char is signed. A refused entry is left out, so
        // rows that use it fail later in decode_rows.
        if (key.size() != 1 || key == "." || static_cast<unsigned char>(key[0]) < 33 ||
            static_cast<unsigned char>(key[0]) > 126)
            ctx.error("palette key '" + key + "' must be one printable character other than '.'");
        else if (!e->is_string() || !parse_hex_colour(e->get<std::string>(), c))
            ctx.error("palette key '" + key + "': colour must be \"#rrggbb\" or \"#rrggbbaa\"");
        else {
            auto i = static_cast<unsigned char>(key[0]);
            pal.colour[i] = c;
            pal.has[i] = true;
        }
    }
    return pal;
}

// The frames of one file, each placed in its turn against what this world's art may still
// use: drawn ones first, so that generators can use them as icons.
struct FrameReader {
    FileLoad& ctx;
    const Palette& pal;
    float ppu;
    Vec2 pivot;
    // Fixed for the whole file: the limit less what rep.pixels already held.
    std::int64_t budget;  // what this world's art may still use
    // An estimate from padded frames. The packed atlas has its own area, which load_doc tests
    // again.
    std::int64_t file_pixels = 0;  // what the atlas needs so far
    std::vector<Frame> frames;
    DrawnFrames drawn;

    void check_budget(std::int64_t fw, std::int64_t fh) const {
        // Reaching the budget exactly is allowed. With 10000 pixels left, a 100 x 100 frame is
        // refused, because with its gap it needs 101 * 101 = 10201.
        if (file_pixels + padded_area(fw, fh) > budget)
            throw ArtError(std::to_string(fw) + " x " + std::to_string(fh) + " pixels would pass the limit of " +
                           std::to_string(kMaxArtPixels) + " pixels for all art; " +
                           std::to_string(std::max<std::int64_t>(0, budget - file_pixels)) + " are left");
    }

    void read_all(const json& fj) {
        // Pass 0 takes the frames without a generator and pass 1 those with one, so `drawn` is
        // complete before any generator looks a name up in it, whatever the order in the file.
        for (int pass = 0; pass < 2; ++pass)
            for (auto f = fj.begin(); f != fj.end(); ++f) {
                const bool generated = f->is_object() && f->contains("generator");
                if ((pass == 1) != generated) continue;
                // Comes after the pass test, so a bad name is reported once and not in both
                // passes.
                if (!valid_name(f.key())) {
                    ctx.error("frame '" + f.key() + "': not a valid frame name ([A-Za-z0-9_-]+)");
                    continue;
                }
                try {
                    // read() changes the totals and lists only after its last check, so a frame
                    // that throws leaves nothing behind and the next one starts from a sound
                    // count.
                    read(f.key(), *f, generated);
                } catch (const std::exception& e) {
                    ctx.error("frame '" + f.key() + "': " + e.what());
                }
            }
    }

    void read(const std::string& fname, const json& v, bool generated) {
        // The size of drawn rows is known before decoding: refuse them unmade.
        const json* rows = v.is_array() ? &v : (v.is_object() && v.contains("rows") ? &v["rows"] : nullptr);
        // Only the first row is measured; decode_rows checks that the others match it. Rows of a
        // wrong shape skip this test and get their message there.
        if (rows && rows->is_array() && !rows->empty() && (*rows)[0].is_string())
            check_budget(static_cast<std::int64_t>((*rows)[0].get_ref<const std::string&>().size()),
                         static_cast<std::int64_t>(rows->size()));
        // So is a generator's, when it says so: a refused frame is not drawn first, and an
        // accepted one is drawn only when its atlas is painted.
        std::int64_t gw = 0, gh = 0;
        const bool sized = generated && generator_size(v["generator"], gw, gh);
        if (sized) check_budget(gw, gh);
        Frame fr;
        fr.name = fname;
        fr.pivot = pivot;
        fr.ppu = ppu;
        if (v.is_array()) fr.img = decode_rows(v, pal);
        else if (v.is_object()) read_object(v, fr, generated, sized, gw, gh);
        else throw ArtError("must be an array of rows or an object");
        if (!sized) {
            fr.w = fr.img.w;
            fr.h = fr.img.h;
        }
        // For a generator that did not state its size this is the first check, made on the picture
        // it drew; for the others it repeats the earlier one.
        check_budget(fr.w, fr.h);
        file_pixels += padded_area(fr.w, fr.h);
        // Copies the image, so it has to come before the move below. Generated frames are left
        // out, so a generator cannot use another's result.
        if (!generated) drawn.emplace(fname, fr.img);
        frames.push_back(std::move(fr));
    }

    // {"rows": [...]} or {"generator": {...}}, with a pivot and pixels per unit of its own.
    void read_object(const json& v, Frame& fr, bool generated, bool sized, std::int64_t gw, std::int64_t gh) {
        for (auto k = v.begin(); k != v.end(); ++k)
            if (k.key() != "rows" && k.key() != "generator" && k.key() != "pivot" && k.key() != "pixels_per_unit")
                throw ArtError("unknown key '" + k.key() + "'");
        // fr already carries the file's pivot and scale, so an absent key keeps those, while a bad
        // value throws and drops the frame.
        if (v.contains("pivot") && !read_pivot(v["pivot"], fr.pivot)) throw ArtError("pivot must be [x, y]");
        if (v.contains("pixels_per_unit") && !read_ppu(v["pixels_per_unit"], fr.ppu))
            throw ArtError("pixels_per_unit must be a number in (0, 10000]");
        // The parameters are copied because the document will be gone when the atlas is painted. A
        // generator wins over "rows" when an object has both.
        if (sized) {
            fr.generator = v["generator"];
            fr.w = static_cast<int>(gw);
            fr.h = static_cast<int>(gh);
        } else if (generated) {
            // The size is not known beforehand, so the picture has to be made now for packing to
            // have one.
            fr.img = generate(v["generator"], pal, drawn);
        } else if (v.contains("rows")) {
            fr.img = decode_rows(v["rows"], pal);
        } else {
            throw ArtError("has neither rows nor a generator");
        }
    }
};

void load_doc(World& w, const std::string& name, const JsonRead& read, ArtReport& rep, bool whole) {
    FileLoad ctx{w, name + ".json", rep};
    // load_art uses one report for many files, so only the difference tells this file's faults.
    const int errors_before = rep.errors;
    if (!read.ok()) {
        ctx.error(read.reason);
        return;
    }
    const json& doc = read.doc;
    if (!doc.is_object()) {
        ctx.error("is not a JSON object");
        return;
    }
    // Counted as soon as the document is an object, even if no frame of it survives.
    ++rep.files;
    float ppu = 16;
    Vec2 pivot{0.5f, 0.5f};
    read_defaults(ctx, doc, ppu, pivot);
    const Palette pal = read_palette(ctx, doc);
    auto fj = doc.find("frames");
    if (fj == doc.end() || !fj->is_object() || fj->empty()) {
        ctx.error("has no frames");
        return;
    }
    FrameReader frames{ctx, pal, ppu, pivot, kMaxArtPixels - rep.pixels, 0, {}, {}};
    frames.read_all(*fj);
    if (frames.frames.empty()) return;

    int aw = 0, ah = 0;
    // Multiplied in 64 bits and tested against the true atlas area, corners left empty by the
    // shelves included.
    if (!pack(frames.frames, aw, ah) || std::int64_t{aw} * ah > kMaxArtPixels - rep.pixels) {
        ctx.error("frames do not fit in one " + std::to_string(kMaxAtlasSide) + " x " + std::to_string(kMaxAtlasSide) +
                  " atlas within the limit for all art");
        return;
    }
    // Must come before the pixels are charged and commit is called: up to here neither the count
    // nor the textures have changed.
    if (whole && rep.errors > errors_before) return;
    rep.pixels += std::int64_t{aw} * ah;
    // The sprites are known now; the pixels are made when the atlas is first read.
    commit(w, name,
           std::make_shared<Atlas>(Atlas{&w, name, aw, std::move(frames.frames), pal, std::move(frames.drawn)}), aw, ah,
           rep, whole);
}

// Registers one atlas and its sprites. The caller has already added aw * ah to rep.pixels, so the
// way out on a fault has to take it off again.
void commit(World& w, const std::string& name, std::shared_ptr<Atlas> atlas, int aw, int ah, ArtReport& rep,
            bool whole) {
    Textures& tex = textures(w);
    std::vector<std::pair<std::string, SpriteDef>> sprites;  // painting lets go of the frames
    for (const Frame& f : atlas->frames)
        sprites.emplace_back(name + "/" + f.name, SpriteDef{0, f.x, f.y, f.w, f.h, f.pivot, f.ppu});
    // The sprites were listed with texture 0; the real id is filled in at the end, once either
    // branch has it.
    TextureId id = 0;
    if (whole) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(aw) * static_cast<std::size_t>(ah) * 4, 0);
        // Painted into a buffer of its own before the texture library is touched, so a generator's
        // fault leaves the old texture and sprites as they were.
        if (int faults = atlas->paint(pixels.data())) {
            rep.errors += faults;
            rep.pixels -= std::int64_t{aw} * ah;
            return;
        }
        // The sprites that use the old atlas take the new one in place, in the same texture.
        id = tex.find("art/" + name);
        if (id) tex.replace(id, aw, ah, std::move(pixels));
        else {
            id = tex.create(aw, ah, false, "art/" + name);
            tex.replace(id, aw, ah, std::move(pixels));
        }
        // Done before the new sprites are added, so that frames the new file no longer has do not
        // linger.
        tex.remove_sprites(name + "/");
    } else {
        // The callback shares ownership of the atlas and so keeps its frames until they are
        // painted. The fault count is dropped here: late faults reach the log but not the report.
        id = tex.create_painted(aw, ah, "art/" + name, [atlas](std::uint8_t* dst) { atlas->paint(dst); });
    }
    for (auto& [sprite, def] : sprites) {
        def.texture = id;
        tex.add_sprite(std::move(sprite), def);
        ++rep.sprites;
    }
}

}  // namespace

}  // namespace art

using art::load_file;

ArtReport load_art_file(World& w, const std::string& path, std::int64_t so_far) {
    ArtReport rep;
    // The pixels returned are thus a running total that includes so_far, ready to pass to the next
    // call.
    rep.pixels = so_far;
    load_file(w, path, rep);
    return rep;
}

ArtReport load_art_text(World& w, const std::string& name, std::string_view text) {
    // Starts from zero pixels, so art already in the world is not counted against this text.
    ArtReport rep;
    if (!art::valid_name(name)) {
        art::FileLoad{w, name, rep}.error("not a valid art name ([A-Za-z0-9_-]+)");
        return rep;
    }
    art::load_doc(w, name, parse_json(text, name + ".json"), rep);
    return rep;
}

ArtReport reload_art_file(World& w, const std::string& path, std::int64_t so_far) {
    ArtReport rep;
    // On any fault the pixels returned equal so_far again, since the old atlas stays and the new
    // one is not counted.
    rep.pixels = so_far;
    const std::string name = std::filesystem::path(path).stem().string();
    if (!art::valid_name(name)) {
        art::FileLoad{w, name + ".json", rep}.error("file name is not a valid art name ([A-Za-z0-9_-]+)");
        return rep;
    }
    art::load_doc(w, name, read_json_file(path), rep, true);
    return rep;
}

ArtReport load_art(World& w, const std::string& data_dir) {
    ArtReport rep;
    namespace fs = std::filesystem;
    fs::path dir = fs::path(data_dir) / "art";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        w.log().error("art: no folder " + dir.string());
        ++rep.errors;
        return rep;
    }
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file(ec) && e.path().extension() == ".json") files.push_back(e.path());
    // Directory order is unspecified. Sorting makes it repeatable which files come first to the
    // shared pixel limit and which are refused when it runs out.
    std::sort(files.begin(), files.end());
    for (const auto& f : files)
        read_data_file(impl_of(w), "art/" + f.filename().string(), [&] { load_file(w, f, rep); });
    return rep;
}

// Called for its effect alone; the reference it returns is not needed.
void ensure_art_loaded(World& w) { textures(w); }

}  // namespace ek
