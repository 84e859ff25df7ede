/*
 * Keeps a flat list of the shown widgets in drawing order and reads it two ways: backwards to find
 * the button an input event goes to, forwards to draw. Switching or moving a widget marks the list
 * stale, and layout() then rebuilds it; the boxes are worked out anew on each call. A press
 * becomes a Hold that lives until its pointer or key goes up, so the release reaches the button
 * that was pressed even when the pointer has left it. The box and dimming passes rely on parents
 * standing before their children in the list.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cctype>

#include "engine/input/input_system.h"
#include "engine/render/draw_list.h"

namespace ek {

UiSystem& ui_system(World& w) { return impl_of(w).system<UiSystem>(); }

UiSystem::EnginePart(WorldImpl& w)
    : w_(w), input_(w.system<InputSystem>().input()), draw_list_(w.system<DrawList>()),
      text_(textures(w.world), w.data_dir.empty() ? std::string() : w.data_dir + "/fonts/pixel.json",
            [&w]() -> const std::string& { return w.font(); }, &w.log) {
    text_.on_pixel_font_read = [&w] { w.reach(ReachKind::file, "fonts/pixel.json"); };
}

void UiSystem::add(UiRect* r) {
    rects_.push_back(r);
    dirty_ = true;
}

void UiSystem::remove(UiRect* r) {
    rects_.erase(std::remove(rects_.begin(), rects_.end(), r), rects_.end());
    dirty_ = true;
}

// Depth first, with a node pushed before its children are visited, so a parent's index is smaller
// than its child's. An object without an enabled UiRect adds no node, yet its children are still
// visited and hang from the nearest enabled rect above; an inactive object hides its whole tree.
void UiSystem::visit(Object& o, int parent) {
    if (!o.active()) return;
    if (auto* r = component_of<UiRect>(o); r && r->active_and_enabled()) {
        nodes_.push_back({r, parent, component_of<UiImage>(o), component_of<UiText>(o), component_of<UiButton>(o)});
        parent = static_cast<int>(nodes_.size()) - 1;
    }
    for (Object* c : WorldImpl::children_of(o)) visit(*c, parent);
}

const std::vector<UiSystem::Node>& UiSystem::layout() {
    if (dirty_) {
        dirty_ = false;
        roots_.clear();
        for (UiRect* r : rects_) roots_.push_back(&r->object().root());
        auto order = [](Object* root) {
            const UiRect* r = component_of<UiRect>(*root);
            return r ? r->order : 0;
        };
        // Ties go by id so that entries of one root end up side by side, which unique() needs:
        // with equal orders, roots 5, 3, 5 sort to 3, 5, 5 and leave 3, 5. Otherwise a tree with
        // several rects would be visited several times.
        std::sort(roots_.begin(), roots_.end(), [&](Object* a, Object* b) {
            return order(a) != order(b) ? order(a) < order(b) : a->id() < b->id();
        });
        roots_.erase(std::unique(roots_.begin(), roots_.end()), roots_.end());
        nodes_.clear();
        for (Object* root : roots_) visit(*root, -1);
        modal_ = -1;
        for (std::size_t i = 0; i < nodes_.size(); ++i)
            if (nodes_[i].rect->modal) modal_ = static_cast<int>(i);
    }
    const UiRect::Box canvas{0, 0, DrawList::canvas_width, DrawList::canvas_height};
    for (Node& n : nodes_) {
        const UiRect::Box& p = n.parent < 0 ? canvas : nodes_[static_cast<std::size_t>(n.parent)].rect->box_;
        const UiRect& r = *n.rect;
        if (r.safe_area) {
            n.rect->box_ = safe_part(p);
            continue;
        }
        // With a parent at x 0 and 1920 wide, anchor 0.5, position 10, pivot 0.5 and size 200, x
        // is 0 + 960 + 10 - 100 = 870.
        n.rect->box_ = {p.x + r.anchor.x * p.w + r.position.x - r.pivot.x * r.size.x,
                        p.y + r.anchor.y * p.h + r.position.y - r.pivot.y * r.size.y, r.size.x, r.size.y};
    }
    return nodes_;
}

void UiSystem::set_safe_insets(SafeInsets i) {
    // Never more than half the canvas from one edge, so a box keeps some room; what is not
    // a number is no inset.
    auto fit = [](float v, float most) { return v > 0 ? std::min(v, most) : 0.0f; };
    const float w = DrawList::canvas_width / 2, h = DrawList::canvas_height / 2;
    insets_ = {fit(i.left, w), fit(i.top, h), fit(i.right, w), fit(i.bottom, h)};
}

// Cuts the box to the canvas less its insets: a box at x 0 and 1000 wide, with a left inset of 60,
// becomes 940 wide at x 60. One that lies wholly inside an inset gets size 0, not a negative one.
UiRect::Box UiSystem::safe_part(const UiRect::Box& b) const {
    const float x0 = std::max(b.x, insets_.left), y0 = std::max(b.y, insets_.top);
    const float x1 = std::min(b.x + b.w, DrawList::canvas_width - insets_.right);
    const float y1 = std::min(b.y + b.h, DrawList::canvas_height - insets_.bottom);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

SafeInsets safe_insets(World& w) { return ui_system(w).safe_insets(); }

// Climbs from the node towards the canvas looking for the modal one. The node list and modal index
// are those of the last layout(), so i has to come from that same list.
bool UiSystem::reachable(std::size_t i) const {
    if (modal_ < 0) return true;
    for (int n = static_cast<int>(i); n >= 0; n = nodes_[static_cast<std::size_t>(n)].parent)
        if (n == modal_) return true;
    return false;
}

// Goes from the last drawn node to the first, so the topmost button wins. Widgets without a button
// and buttons that cannot be pressed are passed over: a tap goes through them to a button beneath.
UiButton* UiSystem::button_at(float x, float y) {
    const auto& nodes = layout();
    for (std::size_t i = nodes.size(); i-- > 0;) {
        const Node& n = nodes[i];
        if (n.button && n.button->interactable && n.button->active_and_enabled() && n.rect->box().contains(x, y) &&
            reachable(i))
            return n.button;
    }
    return nullptr;
}

namespace {
bool same_key(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
// Calls fn with each name of a list separated by spaces ("Left A").
template <class F>
void each_name(const std::string& names, F fn) {
    std::size_t at = 0;
    while (at < names.size()) {
        std::size_t end = names.find(' ', at);
        if (end == std::string::npos) end = names.size();
        // Two spaces in a row, or one at either end, give an empty name, which is skipped.
        if (end > at) fn(std::string_view(names).substr(at, end - at));
        at = end + 1;
    }
}
bool has_key(const std::string& keys, const std::string& key) {
    bool found = false;
    each_name(keys, [&](std::string_view k) { found = found || same_key(k, key); });
    return found;
}
}  // namespace

// Registers the hold and raises the button's count before the listeners run, so they already see
// it pressed. The names in h.holds are copied from the button now: release() lets go of these same
// keys even if the button's field changes meanwhile.
void UiSystem::press(Hold h) {
    UiButton& b = *h.button;
    h.holds = b.holds;
    each_name(h.holds, [&](std::string_view k) { input_.hold(k, true); });
    holds_.push_back(std::move(h));
    ++b.held_;
    b.fire(UiButton::Event::press);
}

// The hold leaves the list before any listener runs, so a listener that changes the list, by
// unloading the scene for instance, cannot upset the index. The keys are let go even when the
// button is gone.
void UiSystem::release(std::size_t i, bool over) {
    Hold h = std::move(holds_[i]);
    holds_.erase(holds_.begin() + static_cast<std::ptrdiff_t>(i));
    each_name(h.holds, [&](std::string_view k) { input_.hold(k, false); });
    UiButton* b = h.button.get();
    if (!b) return;  // destroyed while held
    // Switching the button off sets its count to 0 while the hold lives on, so there may be
    // nothing left to take away.
    if (b->held_ > 0) --b->held_;
    b->fire(UiButton::Event::release);
    // The release listeners may have switched it off.
    if (over && h.button.get() && b->interactable && b->active_and_enabled()) b->fire(UiButton::Event::click);
}

void UiSystem::route(const InputEvent& e) {
    using T = InputEvent::Type;
    auto find_hold = [&](bool is_key, int pointer, const std::string& key) -> std::ptrdiff_t {
        for (std::size_t i = 0; i < holds_.size(); ++i)
            if (holds_[i].is_key == is_key && (is_key ? same_key(holds_[i].key, key) : holds_[i].pointer == pointer))
                return static_cast<std::ptrdiff_t>(i);
        return -1;
    };
    switch (e.type) {
    case T::pointer_down: {
        if (auto i = find_hold(false, e.pointer, {}); i >= 0) release(static_cast<std::size_t>(i), false);
        if (UiButton* b = button_at(e.x, e.y)) {
            input_.claim(e.pointer);
            press({false, e.pointer, {}, Ref<UiButton>(b), {}});
        }
        break;
    }
    case T::pointer_up: {
        auto i = find_hold(false, e.pointer, {});
        if (i < 0) break;
        UiButton* b = holds_[static_cast<std::size_t>(i)].button.get();
        bool over = false;
        if (b) {
            // Earlier events of this frame may have moved things, so the boxes are brought up to
            // date before the test. The pressed button's own rect is what counts, whatever is
            // drawn over it.
            layout();
            auto* r = component_of<UiRect>(b->object());
            over = r && r->active_and_enabled() && r->box().contains(e.x, e.y);
        }
        release(static_cast<std::size_t>(i), over);
        break;
    }
    case T::key_down: {
        // Further downs of a key already held, as from key repeat, do not press again.
        if (find_hold(true, 0, e.key) >= 0) break;
        const auto& nodes = layout();
        for (std::size_t i = nodes.size(); i-- > 0;) {
            UiButton* b = nodes[i].button;
            if (b && !b->key.empty() && has_key(b->key, e.key) && b->interactable && b->active_and_enabled() &&
                reachable(i)) {
                press({true, 0, e.key, Ref<UiButton>(b), {}});
                break;
            }
        }
        break;
    }
    case T::key_up:
        // A key has no place on the screen, so letting it go counts as over the button and can
        // click it.
        if (auto i = find_hold(true, 0, e.key); i >= 0) release(static_cast<std::size_t>(i), true);
        break;
    case T::pointer_move:
    case T::focus_lost: break;
    }
}

void UiSystem::scene_unloading() {
    // The holds are dropped without release or click, so no listener of the scene being unloaded
    // is called from here.
    holds_.clear();
    input_.release_holds();
}

void UiSystem::begin_frame(float) {
    const auto& events = input_.frame_events();
    if (events.empty()) return;
    layout();
    // Listeners may inject input: that goes to the next frame, not into this list.
    for (std::size_t i = 0; i < events.size(); ++i) route(events[i]);
}

void UiSystem::draw(float) {
    if (rects_.empty()) return;
    // The boxes are placed whether or not anything draws: taps and the game read them.
    const std::vector<Node>& nodes = layout();
    if (w_.reached)
        for (const Node& n : nodes)
            if (n.image && n.image->active_and_enabled() && !n.image->sprite.empty())
                w_.reach(ReachKind::sprite, n.image->sprite);
    if (!draw_list_.has_reader()) return;
    Textures& tex = textures(w_.world);
    // A button that is not interactable is dimmed, its label and other children with it.
    dims_.resize(nodes.size());
    auto times = [](const Color& a, const Color& b) { return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; };
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        const UiRect::Box& b = n.rect->box();
        // Dimming multiplies down the tree: under a button dimmed to 0.5, another dimmed to 0.5
        // draws at 0.25.
        Color dim = n.parent < 0 ? Color{1, 1, 1, 1} : dims_[static_cast<std::size_t>(n.parent)];
        if (n.button && !n.button->interactable && n.button->active_and_enabled()) dim = times(dim, n.button->disabled_color);
        dims_[i] = dim;
        if (n.image && n.image->active_and_enabled()) {
            ScreenQuad q;
            q.x = b.x;
            q.y = b.y;
            q.w = b.w;
            q.h = b.h;
            q.tint = times(n.image->color, dim);
            // The pressed colour goes to the image and not into dims_, so the label and the
            // children keep their colours.
            if (n.button && n.button->pressed()) {
                const Color& p = n.button->pressed_color;
                q.tint = {q.tint.r * p.r, q.tint.g * p.g, q.tint.b * p.b, q.tint.a * p.a};
            }
            if (const SpriteDef* s = n.image->current()) {
                q.texture = s->texture;
                q.src = {s->x, s->y, s->w, s->h};
            }
            draw_list_.add(q);
        }
        if (n.text && n.text->active_and_enabled()) {
            n.text->refresh();
            const TextSlot& s = n.text->rendered();
            if (s.w == 0 || !tex.valid(s.texture)) continue;
            // The text holds screen pixels: on the canvas it covers them divided by the scale.
            const float scale = draw_list_.viewport.scale;
            ScreenQuad q;
            q.texture = s.texture;
            q.src = {0, 0, s.w, s.h};
            // At a scale of 1.5, a slot 300 pixels wide covers 200 canvas units.
            q.w = static_cast<float>(s.w) / scale;
            q.h = static_cast<float>(s.h) / scale;
            q.screen_pixels = true;
            switch (n.text->align) {
            case UiText::Align::left: q.x = b.x; break;
            case UiText::Align::center: q.x = b.x + (b.w - q.w) * 0.5f; break;
            case UiText::Align::right: q.x = b.x + b.w - q.w; break;
            }
            q.y = b.y + (b.h - q.h) * 0.5f;
            q.tint = times(n.text->color, dim);
            draw_list_.add(q);
        }
    }
}

}  // namespace ek
