// The widget components: their fields, lifecycle and the small logic each owns.
#include <algorithm>
#include <cmath>

#include "engine/core/events.h"
#include "engine/data/json_read.h"
#include "engine/input/input_system.h"
#include "engine/render/draw_list.h"
#include "engine/ui/ui_system.h"

namespace ek {

// --- UiRect ---

UiRect::Box UiRect::compute_box() const {
    // Works the box out by climbing through the nearest rect above, without the node list, so it
    // can be asked for before a layout has run. The sums are the ones of UiSystem::layout() and
    // have to change together with them.
    UiRect::Box parent{0, 0, 1920, 1080};
    for (Object* p = WorldImpl::parent_of(object()); p; p = WorldImpl::parent_of(*p))
        if (auto* r = component_of<UiRect>(*p)) {
            parent = r->compute_box();
            break;
        }
    if (safe_area) return ui_system(object().world()).safe_part(parent);
    Box b;
    b.w = size.x;
    b.h = size.y;
    b.x = parent.x + anchor.x * parent.w + position.x - pivot.x * size.x;
    b.y = parent.y + anchor.y * parent.h + position.y - pivot.y * size.y;
    return b;
}

void UiRect::on_enable() { ui_system(world()).add(this); }
void UiRect::on_disable() { ui_system(world()).remove(this); }
void UiRect::on_transform_set() {
    if (active_and_enabled()) ui_system(world()).changed();
}
// A node of the UI system keeps pointers to the image, text and button beside its rect. Switching
// one of them on or off therefore marks the list stale, so that the next layout() looks them up
// again.
void UiImage::on_enable() { ui_system(world()).changed(); }
void UiImage::on_disable() { ui_system(world()).changed(); }
void UiText::on_enable() { ui_system(world()).changed(); }
void UiText::on_disable() { ui_system(world()).changed(); }
void UiButton::on_enable() { ui_system(world()).changed(); }
void UiButton::on_disable() {
    // Clears the presses counted so far, so the button does not come back still held. Its hold
    // stays with the UI system, and the release that ends it copes with a count of 0.
    held_ = 0;
    ui_system(world()).changed();
}

// Each first string is the field's name in the data, which need not be its name in C++ (safeArea,
// safe_area). DataSaver writes a changed value under that name, so renaming one cuts it off from
// the data already written.
void UiRect::describe(Describe<UiRect>& d) {
    d.about(
         "A rectangle of the screen, laid out in the 1920 x 1080 canvas inside its parent's: where every widget stands")
        .field("anchor", &UiRect::anchor)
        .help("the point of the parent's box it hangs from: [0, 0] top left, [1, 1] bottom right", "fraction")
        .field("pivot", &UiRect::pivot)
        .help("the point of its own box that sits at the anchor", "fraction")
        .field("position", &UiRect::position)
        .help("its offset from the anchor, x right and y down", "canvas px")
        .field("size", &UiRect::size)
        .help("its width and height", "canvas px")
        .field("order", &UiRect::order)
        .help("for a rect with no rect above it: trees are drawn and take taps by order, the highest on top")
        .field("modal", &UiRect::modal)
        .help("while it is shown, only the buttons inside it answer taps and keys (a menu over a level)")
        .field("safeArea", &UiRect::safe_area)
        .help(
            "fills the part of its parent clear of the screen's notch and rounded corners, in place of anchor, pivot, "
            "position and size");
}

// --- UiImage ---

void UiImage::set_texture(TextureId t) {
    // The size is read here and kept, so a texture whose size changes later has to be set again.
    // From this call on the picture goes before the sprite name.
    Textures& tex = textures(object().world());
    custom_ = SpriteDef{t, 0, 0, tex.width(t), tex.height(t)};
    has_custom_ = true;
}

const SpriteDef* UiImage::current() const {
    if (has_custom_) return &custom_;
    if (sprite.empty()) return nullptr;
    return textures(object().world()).sprite(sprite);
}

void UiImage::describe(Describe<UiImage>& d) {
    d.about("Fills its UiRect with a picture or a plain colour")
        .field("color", &UiImage::color)
        .help("the colour, multiplying the picture's")
        .field("sprite", &UiImage::sprite)
        .names(NameKind::sprite)
        .help("the picture, by name; \"\" a plain colour");
}

// --- UiText ---

void UiText::refresh() {
    // Renders anew when the text, size or scale differs from the last try. The colour is left out
    // because it is applied as a tint when drawing, so changing it costs no rendering.
    UiSystem& ui = ui_system(world());
    const float scale = impl_of(world()).system<DrawList>().viewport.scale;
    if (rendered_once_ && rendered_ == text && rendered_size_ == font_size && rendered_scale_ == scale) return;
    // The key is stored before the try, so a text that fails is reported once and not in each
    // frame; it is tried again when one of the three values changes.
    rendered_once_ = true;
    rendered_ = text;
    rendered_size_ = font_size;
    rendered_scale_ = scale;
    ++renders_;
    if (!ui.text().render(text, font_size, scale, slot_))
        world().log().error("UiText on '" + object().path() + "': " + ui.text().error());
}

void UiText::on_destroy() {
    // The slot's texture belongs to this component, and the slot is emptied after the release so
    // the same texture is not given back twice.
    if (slot_.texture) textures(world()).release(slot_.texture);
    slot_ = {};
}

void UiText::describe(Describe<UiText>& d) {
    d.about("A line of text in its UiRect, in the game's pixel font")
        .field("text", &UiText::text)
        .help("what it says")
        .field("fontSize", &UiText::font_size)
        .help("the height of its letters", "canvas px")
        .field("color", &UiText::color)
        .help("the colour of its letters")
        .enumeration("align", &UiText::align, {"left", "center", "right"})
        .help("where the line stands in the rect's width");
}

// --- UiButton ---

namespace {
const char* event_name(UiButton::Event e) {
    switch (e) {
    case UiButton::Event::press: return "press";
    case UiButton::Event::release: return "release";
    case UiButton::Event::click: return "click";
    }
    return "?";
}

// The names of `keys` that no key of a keyboard has ("Minus" for "-"): said at the load,
// since a button waiting for one would never answer.
void check_key_names(const Component& c, const std::string& field, const std::string& keys, bool pointer_too,
                     BindContext& ctx) {
    std::size_t at = 0;
    while (at < keys.size()) {
        // After the last name find() gives npos, which min() turns into the end of the string. For
        // "Left A" the names are taken from 0 to 4 and from 5 to 6, then at becomes 7, past the
        // end.
        std::size_t end = std::min(keys.find(' ', at), keys.size());
        const std::string name = keys.substr(at, end - at);
        if (!name.empty() && !is_key_name(name) && !(pointer_too && name == "Pointer"))
            ctx.error(c, field, "no key is named '" + printable(name) + "' (a window's names: \"-\", \"=\", \"Return\", \"Space\", \"A\")");
        at = end + 1;
    }
}

}  // namespace

UiButton::ListenerId UiButton::add_listener(Event e, Listener<> listener) {
    ListenerId id = next_id_++;
    added_.push_back({id, e, listener});
    return id;
}

bool UiButton::remove_listener(ListenerId id) {
    // False may also mean that fire() already dropped the listener because its owner was gone.
    // Removed from inside a listener, it can still hear the event under way, since fire() works on
    // a copy.
    auto it = std::find_if(added_.begin(), added_.end(), [&](const Added& a) { return a.id == id; });
    if (it == added_.end()) return false;
    added_.erase(it);
    return true;
}

void UiButton::remove_listeners_of(const Component& owner) {
    added_.erase(std::remove_if(added_.begin(), added_.end(),
                                [&](const Added& a) { return a.listener.owner().get() == &owner; }),
                 added_.end());
}

// Listeners of a dead owner may stay in the list until the next fire(), so they are left out of
// the count here.
std::size_t UiButton::listener_count(Event e) const {
    const std::vector<Call>& bound = e == Event::press ? on_press : (e == Event::release ? on_release : on_click);
    return bound.size() + static_cast<std::size_t>(std::count_if(added_.begin(), added_.end(), [&](const Added& a) {
               return a.event == e && a.listener.owner();
           }));
}

// The order is fixed: the world's listeners hear the event first, then the calls bound by data
// run, then the listeners added in code. The last two kinds go through guarded(), which is given
// the button for a bound call and the owner for an added listener.
void UiButton::fire(Event e) {
    WorldImpl& w = impl_of(world());
    const char* what = event_name(e);
    w.notify([&](WorldListener& l) { l.button(object().name(), what); });
    const std::vector<Call>& bound = e == Event::press ? on_press : (e == Event::release ? on_release : on_click);
    for (std::size_t i = 0; i < bound.size(); ++i) w.guarded(*this, what, [&] { bound[i](); });
    if (added_.empty()) return;
    // Listeners whose owner is gone are dropped unheard.
    added_.erase(std::remove_if(added_.begin(), added_.end(), [](const Added& a) { return !a.listener.owner(); }),
                 added_.end());
    // A listener may add or remove listeners: run the ones there were when the event came,
    // each only while its owner lives.
    std::vector<Listener<>> now;
    for (const Added& a : added_)
        if (a.event == e) now.push_back(a.listener);
    for (const Listener<>& l : now)
        if (Component* owner = l.owner().get()) w.guarded(*owner, what, l);
}

void UiButton::describe(Describe<UiButton>& d) {
    d.about("A button of its UiRect: a finger, the mouse or a key presses it, and it calls the methods its data binds")
        .field("interactable", &UiButton::interactable)
        .help("off, it answers nothing and is drawn dimmed")
        .field("key", &UiButton::key)
        .help("keys that press it as a finger would, by name, spaces between (\"Left A\")")
        .field("holds", &UiButton::holds)
        .help("keys it holds down for the game while pressed (\"Right\"), or \"Pointer\" for the pointer button")
        .field("pressedColor", &UiButton::pressed_color)
        .help("multiplies its image's colour while it is held")
        .field("disabledColor", &UiButton::disabled_color)
        .help("multiplies the colours of it and all below it while not interactable")
        .field("onPress", &UiButton::on_press)
        .help("calls made when a finger or key goes down on it")
        .field("onRelease", &UiButton::on_release)
        .help("calls made when that finger or key lets go, wherever it is")
        .field("onClick", &UiButton::on_click)
        .help("calls made when a finger lets go over it (or its key is let go)")
        .bind([](Component& c, BindContext& ctx) {
            const auto& b = static_cast<const UiButton&>(c);
            check_key_names(c, "key", b.key, false, ctx);
            check_key_names(c, "holds", b.holds, true, ctx);
        });
}

// --- UiSlider ---

float UiSlider::fraction() const {
    // Works with the bounds either way round: from 100 down to 0, a value of 25 gives (25 - 100) /
    // -100 = 0.75. Equal bounds would divide by zero, so they count as empty.
    float span = max_value - min_value;
    return span == 0 ? 0.0f : (value_ - min_value) / span;
}

// Sorts the bounds because clamp() needs the lower one first. Not a number would pass through
// clamp() unchanged, so it is sent to the lower bound. For bounds 0 and 100, a value of 50, a bar
// 200 wide and a fill at x 5, the fill becomes 0.5 * (200 - 10) = 95 wide.
void UiSlider::set_value(float v) {
    float lo = std::min(min_value, max_value), hi = std::max(min_value, max_value);
    value_ = std::isnan(v) ? lo : std::clamp(v, lo, hi);
    // The fill keeps the margin it stands at inside the bar on both sides: it never pokes
    // out of a rounded frame.
    if (UiRect* f = fill.get())
        if (auto* own = component_of<UiRect>(object()))
            f->size.x = fraction() * std::max(0.0f, own->size.x - 2 * std::max(0.0f, f->position.x));
}

void UiSlider::describe(Describe<UiSlider>& d) {
    d.about("A bar whose fill stands for a value between two bounds (the health bars)")
        .field("minValue", &UiSlider::min_value)
        .help("the value of an empty bar")
        .field("maxValue", &UiSlider::max_value)
        .help("the value of a full bar")
        .field("value", &UiSlider::value_)
        .help("the value it starts with, kept between the bounds")
        .field("fill", &UiSlider::fill)
        .help("the rect whose width follows the value");
}

void register_ui_types() {
    Registry::types().add<UiRect>();
    Registry::types().add<UiImage>();
    Registry::types().add<UiText>();
    Registry::types().add<UiButton>();
    Registry::types().add<UiSlider>();
}

}  // namespace ek
