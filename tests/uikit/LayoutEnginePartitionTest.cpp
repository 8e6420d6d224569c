// The engine keeps its partition of the unknowns into groups from one solve to the next and
// follows each change. Each case below changes a small layout the way views do (a constraint
// goes, one comes, a constant moves, an item is fixed, freed, moved or removed) and then
// compares the engine with a fresh one that is given only the final state and solves it from
// scratch: the same frames to the bit, the same broken constraints, and the same groups,
// which show in what a solve touches when one item is nudged. A partition that kept two pieces
// together would solve more rows than the fresh engine; one that cut a group would get other
// frames.

#include <LayoutEngine.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace layout;
using Attr = LayoutAttribute;

// A layout written down as it is built, so that its final state can be built again in another
// engine: the items that are left, in the order they were made, and the constraints that are
// still active, in the order they were activated, with their latest constants.
class Scene {
public:
    explicit Scene(LayoutEngine& engine)
        : m_engine(engine)
    {
        m_engine.setLogHandler([](const std::string&) {});
    }

    struct Tie {
        int first;
        Attr firstAttribute;
        int second; // -1: a size equal to the constant.
        Attr secondAttribute;
        double multiplier;
        double constant;
    };

    int root(const std::string& name, LayoutRect frame)
    {
        m_items.push_back({ name, -1, true, frame, std::nullopt });
        m_ids.push_back(m_engine.addRoot(name));
        m_engine.setFixedFrame(m_ids.back(), frame);
        return static_cast<int>(m_items.size() - 1);
    }

    int add(int parent, const std::string& name)
    {
        m_items.push_back({ name, parent, true, std::nullopt, std::nullopt });
        m_ids.push_back(m_engine.addItem(m_ids[parent], name));
        return static_cast<int>(m_items.size() - 1);
    }

    void setIntrinsicSize(int item, double width, double height)
    {
        m_items[item].intrinsic = LayoutRect { 0, 0, width, height };
        m_engine.setIntrinsicSize(m_ids[item], width, height);
    }

    void fix(int item, LayoutRect frame)
    {
        m_items[item].fixed = frame;
        m_engine.setFixedFrame(m_ids[item], frame);
    }

    void unfix(int item)
    {
        m_items[item].fixed.reset();
        m_engine.clearFixedFrame(m_ids[item]);
    }

    // first.attribute == multiplier * second.attribute + constant
    int tie(int first, Attr attribute, int second, Attr secondAttribute, double constant = 0, double multiplier = 1)
    {
        return activate({ first, attribute, second, secondAttribute, multiplier, constant });
    }

    int size(int item, Attr attribute, double constant) { return activate({ item, attribute, -1, attribute, 1, constant }); }

    void drop(int constraint)
    {
        m_constraints[constraint].active = false;
        m_engine.deactivate(m_constraintIds[constraint]);
    }

    void setConstant(int constraint, double constant)
    {
        m_constraints[constraint].tie.constant = constant;
        m_engine.setConstant(m_constraintIds[constraint], constant);
    }

    // As the engine does, the ties between the moved subtree and the rest go.
    void move(int item, int parent)
    {
        m_items[item].parent = parent;
        for (Entry& entry : m_constraints) {
            if (entry.tie.second >= 0 && isUnder(entry.tie.first, item) != isUnder(entry.tie.second, item))
                entry.active = false;
        }
        m_engine.setParent(m_ids[item], m_ids[parent]);
    }

    void remove(int item)
    {
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i].alive && isUnder(static_cast<int>(i), item))
                m_items[i].alive = false;
        }
        for (Entry& entry : m_constraints) {
            if (!m_items[entry.tie.first].alive || (entry.tie.second >= 0 && !m_items[entry.tie.second].alive))
                entry.active = false;
        }
        m_engine.removeItem(m_ids[item]);
    }

    void solve() { m_engine.solve(); }

    LayoutEngine& engine() { return m_engine; }
    std::size_t itemCount() const { return m_items.size(); }
    bool isAlive(int item) const { return m_items[item].alive; }
    bool isFree(int item) const { return m_items[item].alive && !m_items[item].fixed; }
    const std::string& name(int item) const { return m_items[item].name; }
    ItemId id(int item) const { return m_ids[item]; }
    std::size_t constraintCount() const { return m_constraints.size(); }
    bool isActive(int constraint) const { return m_constraints[constraint].active; }
    ConstraintId constraintId(int constraint) const { return m_constraintIds[constraint]; }

    // The final state, built in another engine in the same order; gives the handles there.
    struct Replay {
        std::vector<ItemId> items;
        std::vector<ConstraintId> constraints;
    };

    Replay replay(LayoutEngine& fresh) const
    {
        fresh.setLogHandler([](const std::string&) {});
        Replay replay { std::vector<ItemId>(m_items.size()), std::vector<ConstraintId>(m_constraints.size()) };
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            const Item& item = m_items[i];
            if (!item.alive)
                continue;
            replay.items[i] = item.parent < 0 ? fresh.addRoot(item.name) : fresh.addItem(replay.items[item.parent], item.name);
            EXPECT_TRUE(fresh.contains(replay.items[i])) << item.name << " is made after its parent";
            if (item.fixed)
                fresh.setFixedFrame(replay.items[i], *item.fixed);
            if (item.intrinsic)
                fresh.setIntrinsicSize(replay.items[i], item.intrinsic->width, item.intrinsic->height);
        }
        for (std::size_t i = 0; i < m_constraints.size(); ++i) {
            if (m_constraints[i].active)
                replay.constraints[i] = fresh.activate(definition(m_constraints[i].tie, replay.items));
        }
        return replay;
    }

private:
    struct Item {
        std::string name;
        int parent;
        bool alive;
        std::optional<LayoutRect> fixed;
        std::optional<LayoutRect> intrinsic;
    };
    struct Entry {
        Tie tie;
        bool active;
    };

    static LayoutConstraint definition(const Tie& tie, const std::vector<ItemId>& ids)
    {
        LayoutAnchor first(ids[tie.first], tie.firstAttribute);
        if (tie.second < 0)
            return first.equalToConstant(tie.constant);
        return first.equalTo(LayoutAnchor(ids[tie.second], tie.secondAttribute), tie.multiplier, tie.constant);
    }

    int activate(const Tie& tie)
    {
        m_constraints.push_back({ tie, true });
        m_constraintIds.push_back(m_engine.activate(definition(tie, m_ids)));
        EXPECT_TRUE(m_constraintIds.back().isValid());
        return static_cast<int>(m_constraints.size() - 1);
    }

    bool isUnder(int item, int ancestor) const
    {
        for (int step = item; step >= 0; step = m_items[step].parent) {
            if (step == ancestor)
                return true;
        }
        return false;
    }

    LayoutEngine& m_engine;
    std::vector<Item> m_items;
    std::vector<ItemId> m_ids;
    std::vector<Entry> m_constraints;
    std::vector<ConstraintId> m_constraintIds;
};

void expectSameFrame(const LayoutRect& actual, const LayoutRect& expected)
{
    // To the bit: both engines must have solved the very same rows in the very same order.
    EXPECT_EQ(actual.x, expected.x) << "x";
    EXPECT_EQ(actual.y, expected.y) << "y";
    EXPECT_EQ(actual.width, expected.width) << "width";
    EXPECT_EQ(actual.height, expected.height) << "height";
}

void expectSameAsFresh(Scene& scene)
{
    LayoutEngine fresh;
    Scene::Replay replay = scene.replay(fresh);
    fresh.solve();
    LayoutEngine& engine = scene.engine();
    for (std::size_t i = 0; i < scene.itemCount(); ++i) {
        int item = static_cast<int>(i);
        if (!scene.isAlive(item))
            continue;
        SCOPED_TRACE(scene.name(item));
        expectSameFrame(engine.frame(scene.id(item)), fresh.frame(replay.items[i]));
    }
    for (std::size_t i = 0; i < scene.constraintCount(); ++i) {
        int constraint = static_cast<int>(i);
        SCOPED_TRACE("constraint " + std::to_string(i));
        EXPECT_EQ(engine.isActive(scene.constraintId(constraint)), scene.isActive(constraint));
        if (scene.isActive(constraint)) {
            EXPECT_EQ(engine.isBroken(scene.constraintId(constraint)), fresh.isBroken(replay.constraints[i]));
        }
    }

    // Nudging one item solves the groups of its four unknowns: as many groups, rows and unknowns
    // in both engines when the kept partition is the one a fresh engine makes.
    for (std::size_t i = 0; i < scene.itemCount(); ++i) {
        int item = static_cast<int>(i);
        if (!scene.isFree(item))
            continue;
        SCOPED_TRACE("nudging " + scene.name(item));
        engine.setCurrentFrame(scene.id(item), { 1, 2, 3, 4 });
        fresh.setCurrentFrame(replay.items[i], { 1, 2, 3, 4 });
        engine.solve();
        fresh.solve();
        const LayoutSolveStatistics& kept = engine.lastSolveStatistics();
        const LayoutSolveStatistics& made = fresh.lastSolveStatistics();
        EXPECT_EQ(kept.groupsSolved, made.groupsSolved);
        EXPECT_EQ(kept.rowsSolved, made.rowsSolved);
        EXPECT_EQ(kept.largestGroup, made.largestGroup);
        expectSameFrame(engine.frame(scene.id(item)), fresh.frame(replay.items[i]));
    }
}

// Three boxes in a row (the second half as wide as the first, the third below and after the
// second), a panel with a square inside it that lines up with the third box, and a label with
// its natural size. The boxes' horizontal unknowns, the panel's position and the square's form
// one group; their vertical unknowns another.
struct Boxes {
    explicit Boxes(Scene& scene)
    {
        host = scene.root("Host", { 0, 0, 400, 800 });
        a = scene.add(host, "A");
        b = scene.add(host, "B");
        c = scene.add(host, "C");
        panel = scene.add(host, "Panel");
        square = scene.add(panel, "Square");
        label = scene.add(host, "Label");
        scene.setIntrinsicSize(label, 120, 20);

        scene.tie(a, Attr::Leading, host, Attr::Leading, 10);
        scene.tie(a, Attr::Top, host, Attr::Top, 10);
        aWidth = scene.size(a, Attr::Width, 100);
        scene.size(a, Attr::Height, 50);
        bAfterA = scene.tie(b, Attr::Leading, a, Attr::Trailing, 10);
        scene.tie(b, Attr::Top, a, Attr::Top);
        scene.tie(b, Attr::Width, a, Attr::Width, 0, 0.5);
        scene.tie(b, Attr::Height, a, Attr::Height);
        cAfterB = scene.tie(c, Attr::Leading, b, Attr::Trailing, 10);
        cBelowB = scene.tie(c, Attr::Top, b, Attr::Bottom, 10);
        scene.size(c, Attr::Width, 60);
        scene.size(c, Attr::Height, 60);
        // Says again what the two before it say: C's centre is 40 below B.
        cCentre = scene.tie(c, Attr::CenterY, b, Attr::Bottom, 40);
        scene.tie(panel, Attr::Leading, host, Attr::Leading, 20);
        scene.tie(panel, Attr::Top, host, Attr::Top, 300);
        scene.size(panel, Attr::Width, 200);
        scene.size(panel, Attr::Height, 200);
        scene.tie(square, Attr::Top, panel, Attr::Top, 10);
        scene.tie(square, Attr::Leading, c, Attr::Leading);
        scene.size(square, Attr::Width, 20);
        scene.size(square, Attr::Height, 20);
        scene.tie(label, Attr::Leading, host, Attr::Leading, 10);
        scene.tie(label, Attr::Top, host, Attr::Top, 700);
    }

    int host, a, b, c, panel, square, label;
    int aWidth, bAfterA, cAfterB, cBelowB, cCentre;
};

TEST(LayoutEnginePartitionTest, FollowsEachChangeAsAFreshEngineWouldSolveIt)
{
    // Before any change: A (10, 10, 100, 50), B (120, 10, 50, 50), C (180, 70, 60, 60), the
    // panel (20, 300, 200, 200), the square (160, 10, 20, 20) in the panel, the label
    // (10, 700, 120, 20). Each case names one frame worked out by hand from its final state.
    struct Case {
        const char* name;
        std::function<void(Scene&, Boxes&)> change;
        int Boxes::*item;
        LayoutRect expected;
    } cases[] = {
        { "a constraint that goes cuts its group in two",
            [](Scene& s, Boxes& x) {
                s.drop(x.cAfterB);
                s.tie(x.c, Attr::Leading, x.host, Attr::Leading, 300);
            },
            &Boxes::square, { 280, 10, 20, 20 } },
        { "a constraint that goes leaves its group whole when another still ties it", [](Scene& s, Boxes& x) { s.drop(x.cBelowB); },
            &Boxes::c, { 180, 70, 60, 60 } },
        { "a constraint that comes joins two groups", [](Scene& s, Boxes& x) { s.tie(x.label, Attr::Width, x.a, Attr::Width); },
            &Boxes::label, { 10, 700, 100, 20 } },
        { "a group that may have come apart joins a larger one before the solve",
            // The boxes' vertical group loses C, then joins the horizontal group through B.
            [](Scene& s, Boxes& x) {
                s.drop(x.cBelowB);
                s.drop(x.cCentre);
                s.tie(x.c, Attr::Top, x.host, Attr::Top, 400);
                s.tie(x.b, Attr::Height, x.b, Attr::Width);
            },
            &Boxes::c, { 180, 400, 60, 60 } },
        { "a new constant moves what depends on it and keeps the groups", [](Scene& s, Boxes& x) { s.setConstant(x.aWidth, 120); },
            &Boxes::square, { 190, 10, 20, 20 } },
        { "a cut and a join of the same group before one solve",
            [](Scene& s, Boxes& x) {
                s.drop(x.bAfterA);
                s.tie(x.b, Attr::Leading, x.a, Attr::Leading, 110);
            },
            &Boxes::c, { 180, 70, 60, 60 } },
        { "a fixed frame turns the unknowns that it held together into numbers",
            // B's own ties now contradict A's, and C follows B's fixed frame.
            [](Scene& s, Boxes& x) {
                s.fix(x.b, { 200, 20, 40, 40 });
            },
            &Boxes::c, { 250, 70, 60, 60 } },
        { "a row rebuilt after a fixed frame keeps its place before the rows that came later",
            // The label's width follows A's, then a later constant contradicts it and is broken.
            // Fixing A where it stands rebuilds the older row with A's width as a number; it must
            // still win.
            [](Scene& s, Boxes& x) {
                s.tie(x.label, Attr::Width, x.a, Attr::Width);
                s.size(x.label, Attr::Width, 150);
                s.solve();
                s.fix(x.a, { 10, 10, 100, 50 });
            },
            &Boxes::label, { 10, 700, 100, 20 } },
        { "freeing a fixed item joins its groups again",
            [](Scene& s, Boxes& x) {
                s.fix(x.b, { 200, 20, 40, 40 });
                s.solve();
                s.unfix(x.b);
            },
            &Boxes::b, { 120, 10, 50, 50 } },
        { "a moved subtree keeps the ties inside it and loses those that leave it",
            [](Scene& s, Boxes& x) {
                s.move(x.panel, x.a);
                s.tie(x.panel, Attr::Leading, x.a, Attr::Leading, 5);
                s.tie(x.panel, Attr::Top, x.a, Attr::Top, 5);
                s.tie(x.square, Attr::Leading, x.panel, Attr::Leading, 7);
            },
            &Boxes::square, { 7, 10, 20, 20 } },
        { "a removed subtree takes its unknowns out of their groups", [](Scene& s, Boxes& x) { s.remove(x.panel); }, &Boxes::c,
            { 180, 70, 60, 60 } },
        { "an item removed and another made in its place before the solve",
            [](Scene& s, Boxes& x) {
                s.remove(x.b);
                int d = s.add(x.host, "D");
                s.tie(d, Attr::Leading, x.a, Attr::Trailing, 10);
                s.tie(d, Attr::Top, x.a, Attr::Top);
                s.size(d, Attr::Width, 30);
                s.size(d, Attr::Height, 30);
                s.tie(x.c, Attr::Leading, d, Attr::Trailing, 10);
                s.tie(x.c, Attr::Top, d, Attr::Bottom, 10);
            },
            &Boxes::c, { 160, 50, 60, 60 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutEngine engine;
        Scene scene(engine);
        Boxes boxes(scene);
        scene.solve();
        c.change(scene, boxes);
        scene.solve();
        expectSameFrame(engine.frame(scene.id(boxes.*c.item)), c.expected);
        expectSameAsFresh(scene);
    }
}

}
