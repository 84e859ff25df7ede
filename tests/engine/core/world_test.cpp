// The object model and the frame: lifecycle order, destruction, refs, lookups, copies.
#include <gtest/gtest.h>

#include "engine/core/world_impl.h"
#include "support/world_fixture.h"
#include "engine/core/probe.h"

namespace ek::test {
namespace {

// A field of every kind the describe tables know, settable and state alike.
class AllKinds : public Behaviour {
    // Entries made with field(), state() and own() all travel with a copy of the object. The own()
    // one is also filled by the engine at the first-frame set-up, so a test has to tell a copied
    // value from one filled in later.
    EK_TYPE(AllKinds) {
        d.field(EK_MEMBER(flag))
            .field(EK_MEMBER(count))
            .field(EK_MEMBER(real))
            .field(EK_MEMBER(precise))
            .field(EK_MEMBER(text))
            .field(EK_MEMBER(flat))
            .field(EK_MEMBER(point))
            .field(EK_MEMBER(tint))
            .field(EK_MEMBER(inside))
            .field(EK_MEMBER(outside))
            .field(EK_MEMBER(list))
            .field(EK_MEMBER(call))
            .state(EK_MEMBER(hidden))
            .state(EK_MEMBER(hiddenRef))
            .own(EK_MEMBER(own))
            .method(EK_MEMBER(Poke));
    }
    bool flag = false;
    int count = 0;
    float real = 0;
    double precise = 0;
    std::string text;
    Vec2 flat;
    Vec3 point;
    Color tint;
    Ref<Object> inside, outside;
    std::vector<Ref<Object>> list;
    Call call;
    int hidden = 0;
    Ref<AllKinds> hiddenRef;
    Ref<AllKinds> own;
    // Counts in a state field, so a test that runs a bound call can tell from `hidden` which of
    // two objects the call reached.
    void Poke() { ++hidden; }
};

void register_all_kinds() {
    // The comma expression registers the type and yields true for the static, so the registration
    // runs on the first call only. A second add of the same type throws std::logic_error, and
    // several tests in one process call this.
    static bool once = (Registry::types().add<AllKinds>(), true);
    (void)once;
}

class CoreTest : public WorldTest {
protected:
    CoreTest() {
        // Probe has to be in the registry before a test adds one or loads a scene that names it.
        register_probe();
        // The journal is a static shared by the whole process, so lines left by an earlier test
        // would otherwise show up in the first take().
        journal().clear();
    }
    // Adds a probe that notes its own creation under `label`.
    Probe& probe(Object& o, std::string label) {
        // The object is switched off while the probe is added, which holds back create and enable
        // until set_active(on). By then the label is set; without this the first lines would read
        // "p.create" and "p.enable". An object that was already inactive stays so.
        bool on = o.active_self();
        o.set_active(false);
        auto& p = o.add<Probe>();
        p.label = std::move(label);
        o.set_active(on);
        return p;
    }
    // Empties the journal as it returns it, so each expectation covers only what happened since
    // the take() before it.
    std::vector<std::string> take() { return std::exchange(journal(), {}); }
};

using Lines = std::vector<std::string>;

TEST_F(CoreTest, LifecycleRunsInFrameOrder) {
    Object& a = world.create_object("A");
    probe(a, "a");
    // Create and enable run at once when the object is switched on, but start is not among them:
    // it waits for the first frame.
    EXPECT_EQ(take(), (Lines{"a.create", "a.enable"}));
    frames(1);
    EXPECT_EQ(take(), (Lines{"a.start", "a.frame", "a.late"}));
    a.set_active(false);
    a.set_active(true);
    // Switching off and on again repeats neither create nor start, and no frame is needed for the
    // two callbacks to run.
    EXPECT_EQ(take(), (Lines{"a.disable", "a.enable"}));
}

TEST_F(CoreTest, ObjectMadeDuringFrameStartsBeforeItsFirstStep) {
    ASSERT_TRUE(load("Templates"));
    Probe& maker = at("Maker").get<Probe>();
    // The probe clears this flag when it makes the copy, so the second frame below makes no
    // further one and its list has no second spark.create.
    maker.spawn_in_frame = true;
    // Drops the lines that the load itself wrote, so the next list starts with the frame.
    take();
    frames(1);
    // The copy is made inside maker.frame: created and enabled at once; its set-up and its
    // first steps wait for the next frame.
    EXPECT_EQ(take(), (Lines{"maker.start", "maker.frame", "spark.create", "spark.enable", "maker.late"}));
    frames(1);
    // Set-up comes before every on_frame of the frame, so spark.start stands ahead of maker.frame
    // although the maker is the older object.
    EXPECT_EQ(take(), (Lines{"spark.start", "maker.frame", "spark.frame", "maker.late", "spark.late"}));
}

TEST_F(CoreTest, DestructionWaitsForTheEndOfTheFrame) {
    Object& a = world.create_object("A");
    Probe& p = probe(a, "a");
    Ref<Object> ref(&a);
    frames(1);
    take();
    p.destroy_self_in_frame = true;
    frames(1);
    // The callback runs on after it asks for its own destruction, and the late step of the same
    // frame still comes. Disable and destroy follow only then, so code after world.destroy may
    // still use its object until the frame ends.
    EXPECT_EQ(take(), (Lines{"a.frame", "a.after-destroy", "a.late", "a.disable", "a.destroy"}));
    EXPECT_TRUE(ref == nullptr);
    EXPECT_EQ(world.object_count(), 0u);
}

TEST_F(CoreTest, DestroyNowAndAfterADelay) {
    Object& a = world.create_object("A");
    Object& b = world.create_object("B");
    Ref<Object> ra(&a), rb(&b);
    // Unlike destroy, this takes effect inside the call: the ref reads null on the next line, with
    // no frame between.
    world.destroy_now(a);
    EXPECT_TRUE(ra == nullptr);
    world.destroy(b, 0.1f);
    // Five frames make 5/60, about 0.083 s, which is short of the delay of 0.1 s, so the object
    // must still be there. The sixth reaches 6/60 = 0.1 s.
    frames(5);
    EXPECT_FALSE(rb == nullptr);
    frames(1);  // 0.1 s at 60 frames a second
    EXPECT_TRUE(rb == nullptr);
}

TEST_F(CoreTest, BrokenRefLogsOneLineAndTheNextCallbackRuns) {
    Object& a = world.create_object("Knight");
    probe(a, "a").fault_in_frame = true;
    Object& b = world.create_object("B");
    probe(b, "b");
    take();
    frames(1);
    // The probe writes "a.frame" before it uses the null ref, so the line is there although the
    // callback broke off. The fault ends that one callback only: b's frame and a's own late step
    // still run.
    EXPECT_EQ(take(), (Lines{"a.start", "b.start", "a.frame", "b.frame", "a.late", "b.late"}));
    ASSERT_EQ(world.log().recent().size(), 1u);
    const LogLine& line = world.log().recent().back();
    EXPECT_EQ(line.level, LogLevel::error);
    // The line is built from the component's type, the object's name and the callback, so a reader
    // of the log can find the place without a debugger.
    EXPECT_EQ(line.text, "Probe on 'Knight', on_frame: missing object");
}

// The line names the field that held the empty handle, or the list element, where a
// described field held it.
TEST_F(CoreTest, ABrokenRefNamesTheFieldThatHeldIt) {
    // `local` picks a null ref on the callback's stack, which belongs to no described field and so
    // gets no field name. `through` is 1 for the field `other` and 2 for the second element of
    // `others`.
    struct Case {
        bool local;
        int through;
        const char* line;
    };
    for (const Case& c : {Case{true, 0, "Probe on 'K', on_frame: missing object"},
                          Case{false, 1, "Probe on 'K', on_frame: missing object (field 'other')"},
                          Case{false, 2, "Probe on 'K', on_frame: missing object (element 1 of field 'others')"}}) {
        SCOPED_TRACE(c.line);
        world.log().clear();
        Object& k = world.create_object("K");
        Probe& p = probe(k, "k");
        p.fault_in_frame = c.local;
        p.fault_through = c.through;
        // `other` stays unset, hence null, for the second case. The list holds a good ref at 0 and
        // a null one at 1, so the logged index must be that of the bad element and not just the
        // first.
        p.others = {Ref<Object>(&k), Ref<Object>()};
        frames(1);
        ASSERT_FALSE(world.log().recent().empty());
        EXPECT_EQ(world.log().recent().back().text, c.line);
        // Removes this case's faulting probe before the next one makes another 'K'. Whatever the
        // extra frame logs goes with the clear() at the top of the loop.
        world.destroy(k);
        frames(1);
    }
}

TEST_F(CoreTest, GetThrowsAndFindAnswersNull) {
    Object& a = world.create_object("A");
    EXPECT_TRUE(a.find<Probe>() == nullptr);
    // find is for a component that may be absent and get for one that must be there: the same
    // missing probe gives a null ref from one and an exception from the other.
    EXPECT_THROW(a.get<Probe>(), BrokenRef);
    Object& kid = world.create_object("Kid");
    kid.set_parent(&a);
    probe(kid, "k");
    EXPECT_FALSE(a.find_in_children<Probe>() == nullptr);
    kid.set_active(false);
    // The search in children passes over inactive objects unless its argument is true, as on the
    // next line.
    EXPECT_TRUE(a.find_in_children<Probe>() == nullptr);
    EXPECT_FALSE(a.find_in_children<Probe>(true) == nullptr);
}

// A Ref kept past its world reads as null, also once another world has taken the first
// one's place (and, likely, its memory).
TEST_F(CoreTest, ARefThatOutlivesItsWorldReadsAsNull) {
    // Both refs are declared outside the block so that they outlive the world whose object and
    // component they point to.
    Ref<Object> object;
    Ref<Probe> component;
    {
        World gone;
        Object& a = gone.create_object("A");
        object = a;
        component = &probe(a, "a");
        ASSERT_TRUE(object && component);
    }
    World next;
    Object& b = next.create_object("B");
    probe(b, "b");
    EXPECT_FALSE(object);
    EXPECT_EQ(component.get(), nullptr);
    // Use through the stale ref has to throw, not read the freed object.
    EXPECT_THROW(object->name(), BrokenRef);
    // The new object may lie at the old one's address, so a ref that compared bare addresses could
    // take it for its own.
    EXPECT_FALSE(object == &b);
}

TEST_F(CoreTest, TagLookupSeesOnlyActiveObjects) {
    Object& a = world.create_object("A");
    Object& b = world.create_object("B");
    Object& c = world.create_object("C");
    a.set_tag("Enemy");
    b.set_tag("Enemy");
    c.set_tag("Player");
    // Two active objects carry the tag, and the lookup gives the one made first.
    EXPECT_EQ(world.find_with_tag("Enemy").get(), &a);
    EXPECT_EQ(world.find_all_with_tag("Enemy").size(), 2u);
    a.set_active(false);
    EXPECT_EQ(world.find_with_tag("Enemy").get(), &b);
    EXPECT_EQ(world.count_with_tag("Enemy"), 1u);
    // Changing the tag takes the object out of the old tag's lookup at once. As the other enemy is
    // inactive, nothing is left to find.
    b.set_tag("Ground");
    EXPECT_TRUE(world.find_with_tag("Enemy") == nullptr);
    world.destroy_now(c);
    EXPECT_TRUE(world.find_with_tag("Player") == nullptr);
}

// The world's lists are lent for a walk, not copied: what the walk's own steps add or
// take away never leaves it holding a freed object.
TEST_F(CoreTest, AWalkOverTheWorldsListsOutlastsChangesMadeDuringIt) {
    for (const char* n : {"E0", "E1", "E2"}) world.create_object(n).set_tag("Enemy");
    Object& resting = world.create_object("Resting");
    resting.set_tag("Enemy");
    resting.set_active(false);
    Lines seen;
    for (Object& o : world.tagged("Enemy")) {
        seen.push_back(o.name());
        // Enough new ones that the list moves: they are left out of this walk.
        if (o.name() == "E0")
            for (int i = 0; i < 64; ++i) world.create_object("New").set_tag("Enemy");
    }
    EXPECT_EQ(seen, (Lines{"E0", "E1", "E2", "Resting"}));  // inactive ones too
    // The tag now has 3 + 1 + 64 = 68 holders, but the count leaves out the inactive "Resting",
    // which gives 67, while the walk above did include it.
    EXPECT_EQ(world.count_with_tag("Enemy"), 67u);

    seen.clear();
    for (Object& o : world.objects()) {
        // The 64 objects from the first walk were there before this one began, so the walk does
        // reach them; they are skipped to keep the expected list short.
        if (o.name() == "New") continue;
        seen.push_back(o.name());
        if (o.name() == "E0") {
            // E1 is still ahead in the walk when it is freed. The walk has to notice that its
            // entry is gone and step over it, not hand out a dangling reference.
            world.destroy_now(*world.find_path("E1"));  // gone at once: not seen
            world.create_object("Later");               // made during the walk: not seen
        }
    }
    EXPECT_EQ(seen, (Lines{"E0", "E2", "Resting"}));

    Object& parent = world.create_object("Parent");
    for (const char* n : {"K0", "K1"}) world.create_object(n).set_parent(&parent);
    seen.clear();
    for (Object& k : parent.children()) {
        seen.push_back(k.name() + " of " + k.parent()->name());
        // Every pass adds a child. If the walk took up new children as they came, each would add
        // another and the loop would not end; it visits only the two that were there at the start.
        world.create_object("K2").set_parent(&parent);
    }
    EXPECT_EQ(seen, (Lines{"K0 of Parent", "K1 of Parent"}));
    EXPECT_TRUE(parent.parent() == nullptr);
    EXPECT_TRUE(parent.child("K2"));
    EXPECT_TRUE(world.find_path("Parent/Nobody") == nullptr);
}

TEST_F(CoreTest, FindFirstOfAType) {
    Object& a = world.create_object("A");
    Object& b = world.create_object("B");
    probe(a, "a");
    Probe& pb = probe(b, "b");
    a.set_active(false);
    // The inactive object is passed over even though it was made first and holds a probe too.
    EXPECT_EQ(world.find_first<Probe>().get(), &pb);
}

// Two interfaces a component may implement, the second one away from the component's start.
struct Named {
    virtual ~Named() = default;
    virtual std::string called() const = 0;
};
struct Counted {
    virtual ~Counted() = default;
    virtual int count() const = 0;
};
// With two more polymorphic bases behind Behaviour, a Named* or Counted* to this object usually
// differs from the address of the component itself, so a lookup by interface has to adjust the
// pointer it returns.
class Both : public Behaviour, public Named, public Counted {
public:
    // Reaches back to the component's object, so a call through a wrongly adjusted pointer would
    // not give the right name.
    std::string called() const override { return object().name(); }
    int count() const override { return 2; }
    EK_TYPE(Both) {}
};
class CountedOnly : public Behaviour, public Counted {
public:
    int count() const override { return 1; }
    EK_TYPE(CountedOnly) {}
};

// A component is found by its type, a base or an interface, each time as the first time
// (the second lookup reads what the first one learnt).
TEST_F(CoreTest, FindByABaseOrAnInterface) {
    // Types can be registered once per process only, so the flag keeps a repeated run of this test
    // from throwing.
    static bool registered = false;
    if (!std::exchange(registered, true)) {
        Registry::types().add<Both>();
        Registry::types().add<CountedOnly>();
    }
    Object& a = world.create_object("A");
    probe(a, "a");
    CountedOnly& only = a.add<CountedOnly>();
    Object& b = world.create_object("B");
    Both& both = b.add<Both>();
    // The second pass asks the same questions again, the failed lookups included, so that a
    // remembered answer is checked against the same expectations as a fresh one.
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_EQ(a.find<Named>().get(), nullptr);
        EXPECT_EQ(a.find<Counted>().get(), static_cast<Counted*>(&only));
        EXPECT_EQ(a.find<Counted>()->count(), 1);
        EXPECT_EQ(b.find<Named>().get(), static_cast<Named*>(&both));
        EXPECT_EQ(b.find<Named>()->called(), "B");
        EXPECT_EQ(b.find<Counted>()->count(), 2);
        EXPECT_EQ(b.find<Behaviour>().get(), static_cast<Behaviour*>(&both));
        EXPECT_EQ(b.find<Probe>().get(), nullptr);
        // Both objects have a Counted; the one on A is expected because A was made first.
        EXPECT_EQ(world.find_first<Counted>().get(), static_cast<Counted*>(&only));
    }
    // The ref is typed by an interface that is no component type itself, yet it must still follow
    // the component's life and turn null with it.
    const Ref<Counted> kept = b.find<Counted>();
    world.destroy_now(b);
    EXPECT_EQ(kept.get(), nullptr);
}

TEST_F(CoreTest, ActivityFollowsParents) {
    Object& parent = world.create_object("P");
    Object& kid = world.create_object("K");
    kid.set_parent(&parent);
    probe(kid, "k");
    take();
    parent.set_active(false);
    // active_self is the object's own switch, which the parent leaves alone; active also asks the
    // parents. That is why the child comes back by itself when the parent is switched on.
    EXPECT_TRUE(kid.active_self());
    EXPECT_FALSE(kid.active());
    EXPECT_EQ(take(), (Lines{"k.disable"}));
    parent.set_active(true);
    EXPECT_TRUE(kid.active());
}

TEST_F(CoreTest, DisablingABehaviourStopsItsStepsOnly) {
    Object& a = world.create_object("A");
    Probe& p = probe(a, "a");
    frames(1);
    take();
    p.set_enabled(false);
    frames(1);
    // The disable is noted by set_enabled itself, and the frame after it adds neither a frame nor
    // a late line.
    EXPECT_EQ(take(), (Lines{"a.disable"}));
    EXPECT_TRUE(a.active());
}

// Steps that call their base's empty body, as a C++ habit would have them; and a type
// that leaves steps out, which the frame never calls but still starts.
class BaseCaller : public Behaviour {
    EK_TYPE(BaseCaller) {}
    int fixed = 0, frame = 0, late = 0;
    void on_fixed_step() override {
        Behaviour::on_fixed_step();
        ++fixed;
    }
    void on_frame() override {
        Behaviour::on_frame();
        ++frame;
    }
    void on_late_step() override {
        Behaviour::on_late_step();
        ++late;
    }
};
class FrameOnly : public BaseCaller {
    EK_TYPE(FrameOnly) {}
};
class NoSteps : public Behaviour {
    EK_TYPE(NoSteps) {}
};

TEST_F(CoreTest, AStepThatCallsItsBaseRunsInEveryFrame) {
    static const bool once = (Registry::types().add<BaseCaller>(), Registry::types().add<FrameOnly>(),
                              Registry::types().add<NoSteps>(), true);
    (void)once;
    // `steps` holds one bit for each kind of step the type implements. An override that also calls
    // the base's empty body must still count as implemented.
    EXPECT_EQ(type_of<BaseCaller>()->steps, fixed_step_bit | frame_bit | late_step_bit);
    EXPECT_EQ(type_of<FrameOnly>()->steps, type_of<BaseCaller>()->steps);  // its base's steps are its own
    EXPECT_EQ(type_of<NoSteps>()->steps, 0);
    Object& a = world.create_object("A");
    auto& b = a.add<BaseCaller>();
    auto& none = a.add<NoSteps>();
    // Each frame lasts exactly one fixed step, so fixed steps and frames match one to one. With
    // another frame length the fixed count would not be 99.
    frames(99, World::fixed_delta);
    EXPECT_EQ(b.fixed, 99);
    EXPECT_EQ(b.frame, 99);
    EXPECT_EQ(b.late, 99);
    // A type with no steps is still set up in its first frame, although the frame has nothing
    // further to call on it.
    EXPECT_TRUE(none.started());
}

TEST_F(CoreTest, TransformsComposeThroughParents) {
    Object& parent = world.create_object("P", {10, 0});
    Object& kid = world.create_object("K");
    kid.set_parent(&parent, false);
    kid.set_local_position({1, 0});
    // The angle comes from the ratio of z and w, not their size: 2 * atan2(180, 0) is pi. The
    // child's offset of 1 then points the other way, so x is 10 - 1 = 9.
    parent.set_rotation(Quat{0, 0, 180, 0});  // an unnormalised half turn
    EXPECT_NEAR(parent.rotation(), pi, 1e-6);
    EXPECT_NEAR(kid.position().x, 9, 1e-5);
    EXPECT_NEAR(kid.position().y, 0, 1e-5);
    // With the rotation back at 0, the negative scale alone mirrors and doubles the offset: 10 +
    // (-2 * 1) = 8.
    parent.set_local_scale({-2, 1});
    parent.set_rotation(0.0f);
    EXPECT_NEAR(kid.position().x, 8, 1e-5);
    // Setting a world position solves for the local one through the parent: (0 - 10) / -2 = 5.
    kid.set_position({0, 0});
    EXPECT_NEAR(kid.local_position().x, 5, 1e-5);
}

// --- copies ---

TEST_F(CoreTest, CopiesRemapRefsInsideAndKeepRefsOutside) {
    Object& outside = world.create_object("Outside");
    Object& templ = world.create_object("T");
    Object& kid = world.create_object("Kid");
    kid.set_parent(&templ);
    Probe& root_probe = probe(templ, "t");
    Probe& kid_probe = probe(kid, "k");
    root_probe.other = &kid;       // inside
    root_probe.peer = &kid_probe;  // inside, a component
    kid_probe.other = &outside;    // outside
    // A ref to something within the copied tree is turned to its counterpart in the copy; one that
    // points out of the tree keeps its target. Without the first rule the copy would act on the
    // template's own child.
    Object& copy = world.instantiate(templ, {3, 4});
    Probe& c = copy.get<Probe>();
    Ref<Object> copy_kid = copy.child("Kid");
    ASSERT_NE(copy_kid, nullptr);
    EXPECT_EQ(c.other.get(), copy_kid);
    EXPECT_EQ(c.peer.get(), &copy_kid->get<Probe>());
    EXPECT_EQ(copy_kid->get<Probe>().other.get(), &outside);
    EXPECT_EQ(copy.position(), Vec3(3, 4));
}

TEST_F(CoreTest, CopiesCarryEveryFieldStateIncluded) {
    register_all_kinds();
    Object& outside = world.create_object("Outside");
    Object& templ = world.create_object("T");
    Object& kid = world.create_object("Kid");
    kid.set_parent(&templ);
    templ.set_active(false);
    AllKinds& t = templ.add<AllKinds>();
    t.flag = true;
    t.count = 7;
    t.real = 1.5f;
    t.precise = 2.25;
    t.text = "words";
    t.flat = {1, 2};
    t.point = {3, 4, 5};
    t.tint = {0.1f, 0.2f, 0.3f, 0.4f};
    t.inside = &kid;
    t.outside = &outside;
    t.list = {Ref<Object>(&kid), Ref<Object>(&outside)};
    // The call's target lies inside the template, so it is remapped like any other ref.
    t.call = Call{Ref<Component>(&t), type_of<AllKinds>()->method("Poke")};
    t.hidden = 9;
    t.hiddenRef = &t;
    // Set by hand, since no frame runs in this test: the value found in the copy can come only
    // from the remapping and not from the set-up.
    t.own = &t;

    Object& copy = world.instantiate(templ, {});
    AllKinds& c = copy.get<AllKinds>();
    Ref<Object> copy_kid = copy.child("Kid");
    EXPECT_TRUE(c.flag);
    EXPECT_EQ(c.count, 7);
    EXPECT_EQ(c.real, 1.5f);
    EXPECT_EQ(c.precise, 2.25);
    EXPECT_EQ(c.text, "words");
    EXPECT_EQ(c.flat, Vec2(1, 2));
    EXPECT_EQ(c.point, Vec3(3, 4, 5));
    EXPECT_EQ(c.tint, (Color{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(c.inside.get(), copy_kid);
    EXPECT_EQ(c.outside.get(), &outside);
    ASSERT_EQ(c.list.size(), 2u);
    EXPECT_EQ(c.list[0].get(), copy_kid);
    EXPECT_EQ(c.list[1].get(), &outside);
    EXPECT_EQ(c.hidden, 9);  // state fields too
    EXPECT_EQ(c.hiddenRef.get(), &c);
    EXPECT_EQ(c.own.get(), &c);
    // A bound call on the copy calls the copy.
    c.call();
    // The copy started from the copied 9 and counted to 10, while the template's own count stays
    // at 9.
    EXPECT_EQ(c.hidden, 10);
    EXPECT_EQ(t.hidden, 9);
}

TEST_F(CoreTest, TypesAreRegisteredOnceAndOwnComponentsFilledAtSetUp) {
    // The fixture's constructor has already registered Probe, so this is the second time.
    EXPECT_THROW(Registry::types().add<Probe>(), std::logic_error);
    register_all_kinds();
    Object& a = world.create_object("A");
    a.set_active(false);
    AllKinds& k = a.add<AllKinds>();
    a.set_active(true);
    EXPECT_FALSE(k.own);  // taken at the first-frame set-up, not before
    frames(1);
    // The set-up looks on the same object for a component of the field's type, and here the only
    // one is the component itself.
    EXPECT_EQ(k.own.get(), &k);
    EXPECT_EQ(type_of<AllKinds>()->name, "AllKinds");
}

TEST_F(CoreTest, TemplatesAreLive) {
    ASSERT_TRUE(load("Templates"));
    Object& maker = at("Maker");
    Ref<Object> templ = maker.get<Probe>().other;
    ASSERT_TRUE(templ);
    EXPECT_TRUE(templ->is_template());
    EXPECT_TRUE(world.find_with_tag("Spark") == nullptr);  // templates are not in the scene
    // Written to the template while the world runs, and carried by every copy made afterwards;
    // nothing is read again from the file.
    templ->get<Probe>().value = 42;
    Object& copy = world.instantiate(*templ, {});
    EXPECT_EQ(copy.get<Probe>().value, 42);
    EXPECT_EQ(copy.template_name(), "Spark");
    EXPECT_TRUE(copy.active());
    // The inline template's ref to a scene object stays on that object.
    EXPECT_EQ(copy.get<Probe>().other.get(), &maker);
}

}  // namespace
}  // namespace ek::test
