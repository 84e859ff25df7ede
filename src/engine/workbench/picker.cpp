/*
 * Finds the objects under a point of the canvas and lets a pointer select or drag them. Hits come
 * from the interface's layout and from the world's sprites, colliders and marks, and are sorted
 * front to back. A press stores that list as paths; a move beyond the click slop starts dragging
 * one of them, and a release without a drag selects from the stored list. Drags are written
 * through the model, and world positions need a main camera to be converted to or from the canvas.
 */
#include "engine/workbench/picker.h"

#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"
#include "engine/core/world_impl.h"
#include "engine/render/draw_list.h"
#include "engine/render/sprites.h"
#include "engine/ui/ui_system.h"
#include "engine/workbench/workbench_model.h"
#include "platform/physics.h"

namespace ek {

namespace {
using json = nlohmann::json;

constexpr float marker_reach = 14;  // canvas pixels around an object that draws nothing

// Rounds to the nearest multiple of the step: 1.3 with a step of 0.5 is 2.6 steps, rounded to 3,
// which gives 1.5.
float snapped(float v, float step) { return std::round(v / step) * step; }

// The four corners of a rectangle given from its pivot, turned about it.
std::vector<Vec2> corners(Vec2 at, Vec2 size, Vec2 pivot, float rotation) {
    std::vector<Vec2> out;
    for (Vec2 k : {Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}})
        out.push_back(at + rotate({(k.x - pivot.x) * size.x, (k.y - pivot.y) * size.y}, rotation));
    return out;
}

bool inside_box(Vec2 p, Vec2 at, Vec2 size, Vec2 pivot, float rotation) {
    // Turning the point back by the box's rotation lets the test run along the box's own axes,
    // with the pivot at zero.
    const Vec2 local = rotate(p - at, -rotation);
    const float x0 = -pivot.x * size.x, x1 = (1 - pivot.x) * size.x;
    const float y0 = -pivot.y * size.y, y1 = (1 - pivot.y) * size.y;
    // A negative size puts x0 above x1, so the edges are ordered before they are compared.
    return local.x >= std::min(x0, x1) && local.x <= std::max(x0, x1) && local.y >= std::min(y0, y1) &&
           local.y <= std::max(y0, y1);
}

// A sprite's whole grid of tiles, as a quad from its pivot.
bool sprite_rect(const Sprite& s, WorldQuad& q) {
    if (!SpriteSystem::quad_of(s, q)) return false;
    int nx = 1, ny = 1;
    tile_counts(s.tiles, nx, ny);
    q.size = {q.size.x * static_cast<float>(nx), q.size.y * static_cast<float>(ny)};
    return true;
}
}  // namespace

std::optional<Vec2> Picker::world_at(Vec2 canvas) const {
    const auto* sprites = w_.find_system<SpriteSystem>();
    const Camera* cam = sprites ? sprites->main_camera() : nullptr;
    if (!cam) return std::nullopt;
    // The camera's size is half the visible height in world units: on a canvas 1000 high, a size
    // of 5 would give 100 pixels a unit. The lower bound keeps the divisor above zero.
    const float k = DrawList::canvas_height / (2.0f * std::max(cam->size, 1e-4f));  // canvas pixels a unit
    const Vec2 c = cam->object().position().xy();
    // Canvas y grows downwards and world y upwards, hence the minus.
    return Vec2{c.x + (canvas.x - DrawList::canvas_width / 2) / k, c.y - (canvas.y - DrawList::canvas_height / 2) / k};
}

// The inverse of world_at; scale and flipped y must stay the same in both, or outlines and marks
// would drift from what a click hits.
std::optional<Vec2> Picker::canvas_at(Vec2 world) const {
    const auto* sprites = w_.find_system<SpriteSystem>();
    const Camera* cam = sprites ? sprites->main_camera() : nullptr;
    if (!cam) return std::nullopt;
    const float k = DrawList::canvas_height / (2.0f * std::max(cam->size, 1e-4f));
    const Vec2 c = cam->object().position().xy();
    return Vec2{DrawList::canvas_width / 2 + (world.x - c.x) * k, DrawList::canvas_height / 2 - (world.y - c.y) * k};
}

bool Picker::marked(const Object& o) {
    for (const auto& c : WorldImpl::components(o)) {
        if (!c->enabled()) continue;
        const auto* s = dynamic_cast<const Sprite*>(c.get());
        if ((s && s->current()) || dynamic_cast<const Collider*>(c.get()) || dynamic_cast<const UiRect*>(c.get()))
            return false;
    }
    return true;
}

// The group ranks before layer and order: 4 is shown interface, 3 the mark of an active object, 2
// its sprite, 1 its collider, and 0 holds inactive objects and pictures that show nothing.
std::vector<Picker::Hit> Picker::hits(Vec2 canvas) const {
    std::vector<Hit> out;
    if (auto* ui = w_.find_system<UiSystem>()) {
        const auto& nodes = ui->layout();
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const UiSystem::Node& n = nodes[i];
            // A picture that shows nothing (the boss level's veil before its fade) is found
            // beneath all that is shown, not over the whole screen.
            const bool draws = (n.image && n.image->color.a > 0) || n.button || (n.text && !n.text->text.empty());
            if ((draws || n.image) && n.rect->active_and_enabled() && n.rect->box().contains(canvas.x, canvas.y))
                out.push_back({&n.rect->object(), draws ? 4 : 0, 0, 0, i});
        }
    }
    const std::optional<Vec2> p = world_at(canvas);
    std::size_t seq = 0;
    for (const auto& owned : w_.objects) {
        Object& o = *owned;
        ++seq;
        // Objects with a UiRect are left to the layout pass above.
        if (o.is_template() || o.destroying() || WorldImpl::component<UiRect>(o)) continue;
        const int live = o.active() ? 1 : 0;
        bool shows = false;
        for (const auto& c : WorldImpl::components(o)) {
            if (!c->enabled()) continue;
            if (const auto* s = dynamic_cast<const Sprite*>(c.get())) {
                WorldQuad q;
                if (!sprite_rect(*s, q)) continue;
                // Set before the hit test, so an object whose sprite was missed is not then picked
                // by a mark it does not have.
                shows = true;
                if (p && inside_box(*p, q.position, q.size, q.pivot, q.rotation))
                    out.push_back({&o, live * 2, q.layer, q.order, seq});
            } else if (const auto* col = dynamic_cast<const Collider*>(c.get())) {
                shows = true;
                const Collider::Outline shape = col->outline(o.lossy_scale());
                const Vec2 centre = o.transform_point(col->offset);
                const bool in = shape.circle ? p && (*p - centre).length() <= shape.radius
                                             : p && inside_box(*p, centre, shape.half * 2.0f, {0.5f, 0.5f}, o.rotation());
                // Sprites and colliders of inactive objects share group 0; the low layer puts the
                // colliders behind.
                if (in) out.push_back({&o, live, -1000, 0, seq});
            }
        }
        if (shows) continue;
        // Its mark is drawn over the world's sprites.
        if (const std::optional<Vec2> at = canvas_at(o.position().xy()); at && (*at - canvas).length() <= marker_reach)
            out.push_back({&o, live * 3, 0, 0, seq});
    }
    std::stable_sort(out.begin(), out.end(), [](const Hit& a, const Hit& b) {
        if (a.group != b.group) return a.group > b.group;
        if (a.layer != b.layer) return a.layer > b.layer;
        if (a.order != b.order) return a.order > b.order;
        return a.seq > b.seq;
    });
    // An object may be hit through several components; keeping its first hit after the sort keeps
    // its frontmost place.
    std::vector<Hit> once;
    for (const Hit& h : out)
        if (std::none_of(once.begin(), once.end(), [&](const Hit& x) { return x.object == h.object; })) once.push_back(h);
    return once;
}

std::vector<std::string> Picker::under(Vec2 canvas) const {
    std::vector<std::string> out;
    for (const Hit& h : hits(canvas)) out.push_back(model_.path_of(*h.object));
    return out;
}

bool Picker::pointer(const InputEvent& e) {
    const Vec2 at{e.x, e.y};
    switch (e.type) {
    case InputEvent::Type::pointer_down: {
        if (pointer_ >= 0) return true;  // a second finger while one drags
        pointer_ = e.pointer;
        down_at_ = at;
        dragging_ = false;
        under_down_ = under(at);
        const auto picked = std::find(under_down_.begin(), under_down_.end(), model_.selected());
        // A selected object anywhere under the press is preferred, so one that lies beneath others
        // can still be dragged. An empty target means nothing was there, and no drag starts.
        target_ = picked != under_down_.end() ? *picked : under_down_.empty() ? std::string() : under_down_.front();
        return true;
    }
    case InputEvent::Type::pointer_move:
        if (e.pointer != pointer_) return e.pointer == 0;
        // Until the pointer has gone beyond the slop, the press still counts as a click.
        if (!dragging_ && !target_.empty() && (at - down_at_).length() > click_slop) begin_drag();
        if (dragging_) drag_to(at);
        return true;
    case InputEvent::Type::pointer_up: {
        if (e.pointer != pointer_) return e.pointer == 0;
        pointer_ = -1;
        if (dragging_) {
            // Applies the release point too, which may differ from the last move.
            drag_to(at);
            dragging_ = false;
            return true;
        }
        // A click: the topmost, or at the same place again the one beneath what is picked.
        const bool again = (at - last_click_).length() <= click_slop;
        // Replaced only after the comparison, which needs the place of the click before.
        last_click_ = at;
        // Repeated clicks walk down the list and wrap: over A, B and C with A selected, they pick
        // B, then C, then A. A click elsewhere starts from the front.
        const auto picked = std::find(under_down_.begin(), under_down_.end(), model_.selected());
        if (under_down_.empty()) model_.select({});
        else if (again && picked != under_down_.end())
            model_.select(std::next(picked) == under_down_.end() ? under_down_.front() : *std::next(picked));
        else model_.select(under_down_.front());
        return true;
    }
    default: return false;
    }
}

// Records where the object started, so that each move is worked out from the start of the drag and
// rounding does not add up.
void Picker::begin_drag() {
    Object* o = model_.object(target_);
    if (!o) return;
    model_.select(target_);
    dragging_ = true;
    on_screen_ = WorldImpl::component<UiRect>(*o) != nullptr;
    if (on_screen_) {
        const Vec2 p = WorldImpl::component<UiRect>(*o)->position;
        origin_ = {p.x, p.y, 0};
    } else {
        origin_ = o->local_position();
        origin_world_ = o->position().xy();
    }
    first_move_ = true;
}

void Picker::drag_to(Vec2 canvas) {
    Object* o = model_.object(target_);
    if (!o) return;
    const Vec2 moved = canvas - down_at_;
    FieldPath at{target_, "", "position"};
    json value;
    if (on_screen_) {
        at.component = "UiRect";
        value = json::array({std::round(origin_.x + moved.x), std::round(origin_.y + moved.y)});
    } else {
        // Both points go through the camera as it is now, so a camera that moves during the drag
        // cancels out of their difference.
        const std::optional<Vec2> from = world_at(down_at_), to = world_at(canvas);
        if (!from || !to) return;
        // The object's place in the world is what snaps; its parent's turn and scale take
        // the move into its own frame.
        const Vec2 goal{snapped(origin_world_.x + to->x - from->x, snap), snapped(origin_world_.y + to->y - from->y, snap)};
        // With a start of 1.2, a move of 0.4 and a snap of 0.5, the goal is 1.5 and the world
        // offset 0.3; an unturned parent of scale 2 makes that 0.15 locally.
        Vec2 local = goal - origin_world_;
        if (const Object* up = WorldImpl::parent_of(*o)) {
            const Vec2 s = up->lossy_scale();
            local = rotate(local, -up->rotation());
            // The turn is undone before the scale, which acts along the parent's own axes. An axis
            // of scale 0 is left undivided.
            local = {s.x != 0 ? local.x / s.x : local.x, s.y != 0 ? local.y / s.y : local.y};
        }
        value = json::array({origin_.x + local.x, origin_.y + local.y, origin_.z});
    }
    // The last argument is false for the first change of a drag and true for later ones, which
    // lets the model tell them apart.
    model_.set_field(at, value.dump(), !first_move_);
    first_move_ = false;
}

std::optional<std::vector<Vec2>> Picker::outline(const std::string& path) const {
    Object* o = model_.object(path);
    if (!o || o->is_template()) return std::nullopt;
    if (const UiRect* r = WorldImpl::component<UiRect>(*o)) {
        // This box is already in canvas coordinates, so it needs no camera.
        const UiRect::Box b = r->box();
        return std::vector<Vec2>{{b.x, b.y}, {b.x + b.w, b.y}, {b.x + b.w, b.y + b.h}, {b.x, b.y + b.h}};
    }
    std::vector<Vec2> world;
    for (const auto& c : WorldImpl::components(*o)) {
        WorldQuad q;
        if (const auto* s = dynamic_cast<const Sprite*>(c.get()); s && sprite_rect(*s, q)) {
            world = corners(q.position, q.size, q.pivot, q.rotation);
            // A sprite overrides a collider found earlier and ends the search; without one, the
            // first collider gives the outline.
            break;
        }
        if (const auto* col = dynamic_cast<const Collider*>(c.get()); col && world.empty()) {
            const Collider::Outline shape = col->outline(o->lossy_scale());
            // A circle is outlined by the square around it.
            const Vec2 half = shape.circle ? Vec2{shape.radius, shape.radius} : shape.half;
            world = corners(o->transform_point(col->offset), half * 2.0f, {0.5f, 0.5f}, o->rotation());
        }
    }
    if (world.empty()) {  // a mark around its place
        const float r = 0.25f;
        const Vec2 c = o->position().xy();
        world = {{c.x - r, c.y - r}, {c.x + r, c.y - r}, {c.x + r, c.y + r}, {c.x - r, c.y + r}};
    }
    std::vector<Vec2> out;
    for (Vec2 v : world) {
        const std::optional<Vec2> c = canvas_at(v);
        // Without a main camera there is no outline at all, not a partial one.
        if (!c) return std::nullopt;
        out.push_back(*c);
    }
    return out;
}

}  // namespace ek
