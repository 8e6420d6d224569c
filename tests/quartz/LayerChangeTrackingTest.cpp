// A layer's generation moves, with those of every layer above it, whenever what the layer or a
// layer inside it draws changes, and never otherwise: a compositor that finds a tree's top
// layer at the generation it drew trusts that nothing in it changed (see CALayer.h).

#include <quartz/Quartz.h>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Every call makes a new colour object, even for the same numbers. Rows that set a colour through
// it are therefore marked as not settling when repeated.
Ref<CGColor> rgb(double r, double g, double b) { return CGColorCreateSRGB(r, g, b, 1); }

// A root, a container in it, and in the container one layer of each kind and a bystander.
struct Tree {
    Ref<CALayer> root = CALayer::layer();
    Ref<CALayer> container = CALayer::layer();
    Ref<CALayer> plain = CALayer::layer();
    Ref<CAShapeLayer> shape = CAShapeLayer::layer();
    Ref<CATextLayer> text = CATextLayer::layer();
    Ref<CABackdropLayer> backdrop = CABackdropLayer::layer();
    Ref<CALayer> bystander = CALayer::layer();
    // Left out of the tree by the constructor, so that the rows which add a sublayer have a layer
    // with no superlayer to hand over.
    Ref<CALayer> spare = CALayer::layer();

    // Builds three levels, root over container over the five others, so a change to one of the
    // five has two ancestors to travel through and four siblings that should stay as they are.
    Tree()
    {
        root->addSublayer(container);
        // The order here is the sublayer order, plain at index 0 and bystander last at index 4.
        // The move to index 0 in the next test relies on bystander not being there already.
        for (CALayer* layer : std::initializer_list<CALayer*> { plain.get(), shape.get(), text.get(), backdrop.get(), bystander.get() })
            container->addSublayer(layer);
    }
};

// One row of the table below. The name labels a failure, and the layer that apply returns is the
// one whose generation the loop compares with the root's.
struct Change {
    const char* name;
    // The layer the change is made on, below the container.
    std::function<CALayer*(Tree&)> apply;
    // Whether making it again changes nothing more.
    bool settlesWhenRepeated { true };
};

TEST(LayerChangeTracking, EveryDrawnChangeMovesTheLayerAndItsAncestorsAndNothingElse)
{
    // The loop gives each row a fresh tree, so rows do not depend on one another. A value must
    // differ from the layer's default, or the first application would change nothing and the row
    // would fail: opacity goes from 1 to 0.5, corner radius from 0 to 4.
    const Change changes[] = {
        { "bounds",
            [](Tree& t) {
                t.plain->setBounds(CGRectMake(0, 0, 10, 20));
                return t.plain.get();
            } },
        { "position",
            [](Tree& t) {
                t.plain->setPosition(CGPointMake(4, 5));
                return t.plain.get();
            } },
        { "frame",
            [](Tree& t) {
                // With the default anchor in the middle, this frame becomes a 30 by 40 bounds and
                // the position (1 + 15, 2 + 20) = (16, 22). Making it again works out the same two
                // values, so the repeat has to settle.
                t.plain->setFrame(CGRectMake(1, 2, 30, 40));
                return t.plain.get();
            } },
        { "anchor point",
            [](Tree& t) {
                // The layer still has empty bounds here, so its frame does not move with the
                // anchor. The generation must move all the same: it follows the property, not the
                // resulting rectangle.
                t.plain->setAnchorPoint(CGPointMake(0, 1));
                return t.plain.get();
            } },
        { "transform",
            [](Tree& t) {
                t.plain->setAffineTransform(CGAffineTransformMakeScale(2, 2));
                return t.plain.get();
            } },
        { "opacity",
            [](Tree& t) {
                t.plain->setOpacity(0.5);
                return t.plain.get();
            } },
        { "background",
            [](Tree& t) {
                t.plain->setBackgroundColor(rgb(1, 0, 0));
                return t.plain.get();
            },
            false }, // a new colour object each time
        { "corner radius",
            [](Tree& t) {
                t.plain->setCornerRadius(4);
                return t.plain.get();
            } },
        { "masking",
            [](Tree& t) {
                t.plain->setMasksToBounds(true);
                return t.plain.get();
            } },
        { "hidden",
            [](Tree& t) {
                t.plain->setHidden(true);
                return t.plain.get();
            } },
        { "shadow colour",
            [](Tree& t) {
                // The shadow opacity is still 0, so no shadow shows, yet the change has to count.
                // The shadow radius, offset and path rows rest on the same rule.
                t.plain->setShadowColor(rgb(0, 0, 1));
                return t.plain.get();
            },
            false },
        { "shadow opacity",
            [](Tree& t) {
                t.plain->setShadowOpacity(0.4);
                return t.plain.get();
            } },
        { "shadow radius",
            [](Tree& t) {
                t.plain->setShadowRadius(9);
                return t.plain.get();
            } },
        { "shadow offset",
            [](Tree& t) {
                t.plain->setShadowOffset(CGSizeMake(2, 2));
                return t.plain.get();
            } },
        { "shadow path",
            [](Tree& t) {
                t.plain->setShadowPath(CGPathCreateWithRect(CGRectMake(0, 0, 5, 5), nullptr));
                return t.plain.get();
            },
            false },
        { "contents",
            [](Tree& t) {
                t.plain->setContents(CGImage::create(CGSizeMake(2, 2), 1));
                return t.plain.get();
            },
            false },
        { "contents gravity",
            [](Tree& t) {
                // No contents are set in this row. A layer does not hold back the change until
                // there is an image to place.
                t.plain->setContentsGravity(CALayerContentsGravity::Center);
                return t.plain.get();
            } },
        { "contents symbol",
            [](Tree& t) {
                t.plain->setContentsSymbol("xmark");
                return t.plain.get();
            } },
        { "contents tint",
            [](Tree& t) {
                t.plain->setContentsTintColor(rgb(0, 1, 0));
                return t.plain.get();
            },
            false },
        { "path",
            [](Tree& t) {
                t.shape->setPath(CGPathCreateWithEllipseInRect(CGRectMake(0, 0, 5, 5), nullptr));
                return static_cast<CALayer*>(t.shape.get());
            },
            false },
        { "fill",
            [](Tree& t) {
                // The default fill is opaque black, so null is a real change. Null compares equal
                // to null, which is why this row settles although the other colour rows do not.
                t.shape->setFillColor(nullptr);
                return static_cast<CALayer*>(t.shape.get());
            } },
        { "stroke",
            [](Tree& t) {
                t.shape->setStrokeColor(rgb(1, 1, 1));
                return static_cast<CALayer*>(t.shape.get());
            },
            false },
        { "line width",
            [](Tree& t) {
                t.shape->setLineWidth(3);
                return static_cast<CALayer*>(t.shape.get());
            } },
        { "string",
            [](Tree& t) {
                t.text->setString("Maps");
                return static_cast<CALayer*>(t.text.get());
            } },
        { "font",
            [](Tree& t) {
                // A new font value is built on each call, so settling on the repeat requires
                // comparing fonts by what they hold, not by identity.
                t.text->setFont({ "Inter", 12, quartz::FontWeight::Bold });
                return static_cast<CALayer*>(t.text.get());
            } },
        { "text colour",
            [](Tree& t) {
                t.text->setForegroundColor(rgb(0.5, 0.5, 0.5));
                return static_cast<CALayer*>(t.text.get());
            },
            false },
        { "truncation",
            [](Tree& t) {
                t.text->setTruncationMode(CATextLayerTruncationMode::Middle);
                return static_cast<CALayer*>(t.text.get());
            } },
        { "blur radius",
            [](Tree& t) {
                t.backdrop->setBlurRadius(8);
                return static_cast<CALayer*>(t.backdrop.get());
            } },
        { "saturation",
            [](Tree& t) {
                t.backdrop->setSaturation(1.8);
                return static_cast<CALayer*>(t.backdrop.get());
            } },
        { "tint",
            [](Tree& t) {
                t.backdrop->setTintColor(rgb(1, 1, 1));
                return static_cast<CALayer*>(t.backdrop.get());
            },
            false },
        { "style",
            [](Tree& t) {
                t.backdrop->setStyle(5);
                return static_cast<CALayer*>(t.backdrop.get());
            },
            false },
        { "a sublayer added",
            [](Tree& t) {
                // Returns the layer that gains the sublayer: a change to the list counts as a
                // change to its owner and goes up from there.
                t.plain->addSublayer(t.spare);
                return t.plain.get();
            },
            false },
        { "a sublayer inserted",
            [](Tree& t) {
                t.plain->insertSublayer(t.spare, 0);
                return t.plain.get();
            },
            false },
        { "a sublayer's own change",
            [](Tree& t) {
                // Returns the added layer instead of its new superlayer, so the loop compares
                // spare's own generation with the root's. A layer that joins a tree must end up
                // with the same number as the layers above it.
                t.plain->addSublayer(t.spare);
                return t.spare.get();
            },
            false },
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        Tree tree;
        // Read before the change, because a generation means something only when compared with an
        // earlier reading.
        std::uint64_t root = tree.root->generation(), container = tree.container->generation(), bystander = tree.bystander->generation();
        CALayer* changed = change.apply(tree);
        // Taken before the repeat below, so that it serves both as the number the ancestors must
        // share and as the one that must still stand after the second application.
        std::uint64_t now = changed->generation();
        EXPECT_NE(tree.root->generation(), root);
        EXPECT_NE(tree.container->generation(), container);
        EXPECT_EQ(tree.root->generation(), now) << "the ancestors take the change's generation";
        // The bystander's superlayer has just moved, so this also shows that a change travels up
        // only and is not handed down to the other sublayers.
        EXPECT_EQ(tree.bystander->generation(), bystander) << "a layer beside it did not change";
        // Rows marked false skip this check; they are not required to move the generation a second
        // time.
        if (change.settlesWhenRepeated) {
            change.apply(tree);
            EXPECT_EQ(tree.root->generation(), now) << "the same value again changes nothing";
        }
    }
}

TEST(LayerChangeTracking, SublayersTakenAwayOrMovedMoveTheTreesTheyLeaveAndJoin)
{
    Tree tree;
    Ref<CALayer> other = CALayer::layer();
    std::uint64_t root = tree.root->generation(), bystander = tree.bystander->generation(), was = other->generation();
    // The layer is still in the container here. Adding it elsewhere takes it out first, so one
    // call has to move two separate trees.
    other->addSublayer(tree.plain);
    EXPECT_NE(tree.root->generation(), root) << "the tree it left";
    EXPECT_NE(other->generation(), was) << "the tree it joined";
    EXPECT_EQ(tree.bystander->generation(), bystander);

    // Read again because the step above moved it; against the old reading the next check would
    // pass whatever the insertion did.
    root = tree.root->generation();
    // With plain gone the order is shape, text, backdrop, bystander. Putting bystander first
    // shifts shape from index 0 to 1, yet its placement must stay, so a placement is not an index:
    // it changes only for the layer that was moved.
    std::uint64_t moved = tree.bystander->placement(), stayed = tree.shape->placement();
    tree.container->insertSublayer(tree.bystander, 0);
    EXPECT_NE(tree.root->generation(), root) << "a move among its siblings changes what is drawn over what";
    EXPECT_NE(tree.bystander->placement(), moved);
    EXPECT_EQ(tree.shape->placement(), stayed) << "the others keep their order among themselves";

    root = tree.root->generation();
    tree.text->removeFromSuperlayer();
    EXPECT_NE(tree.root->generation(), root);
    // If new layers shared a starting number, a compositor could take one it has not drawn for one
    // it has.
    EXPECT_NE(CALayer::layer()->generation(), CALayer::layer()->generation()) << "a new layer's generation is its own";
}

TEST(LayerChangeTracking, AnimationsMoveTheTreeWhenTheyStartAndWhenTheyEnd)
{
    Tree tree;
    std::uint64_t root = tree.root->generation();
    {
        // The braces matter: opacity set while the scope is alive animates, and the later change
        // made outside a scope must not.
        CAAnimationScope fade(CAAnimationTiming::basic(0.2, 0.1));
        tree.plain->setOpacity(0.3);
    }
    EXPECT_NE(tree.root->generation(), root);
    EXPECT_TRUE(tree.plain->isAnimating()) << "waiting out its delay, it draws its start value";
    // Unlike a generation, the animating state is not passed up, so whoever needs it for a whole
    // tree has to ask the layers inside.
    EXPECT_FALSE(tree.container->isAnimating()) << "only the layer itself animates";

    // While it runs, what is drawn moves with the clock alone, which no generation tells of.
    root = tree.root->generation();
    // Delay and duration come to 0.3 together. 0.15 is still inside that, and the 0.5 added next
    // brings the clock to 0.65, well past the end.
    CAClock::shared().advanceBy(0.15);
    // An unchanged generation is therefore not enough to skip drawing; isAnimating has to be false
    // as well.
    EXPECT_EQ(tree.root->generation(), root);
    EXPECT_TRUE(tree.plain->isAnimating());

    CAClock::shared().advanceBy(0.5);
    EXPECT_NE(tree.root->generation(), root) << "its end hands the drawing back to the model";
    EXPECT_FALSE(tree.plain->isAnimating());

    {
        CAAnimationScope fade(CAAnimationTiming::basic(1));
        tree.plain->setOpacity(1);
    }
    // Read after the animation has started, so only the plain set on the next line can account for
    // the move.
    root = tree.root->generation();
    tree.plain->setOpacity(0.6);
    EXPECT_NE(tree.root->generation(), root) << "set outside a scope, the same model value would still stop the drawing animation";
    EXPECT_FALSE(tree.plain->isAnimating()) << "still running for its completion, it draws nothing";

    {
        CAAnimationScope fade(CAAnimationTiming::basic(1));
        tree.plain->setCornerRadius(5);
    }
    root = tree.root->generation();
    // Removing the animation changes what is drawn although no property is set, so it has to move
    // the generation like any other change.
    tree.plain->removeAllAnimations();
    EXPECT_NE(tree.root->generation(), root);
    EXPECT_FALSE(tree.plain->isAnimating());
    // The clock is shared between tests. Going 2 forward outlasts the animations of length 1 made
    // above, so none is left to end during a later test.
    CAClock::shared().advanceBy(2);
}

TEST(LayerChangeTracking, APathStillBeingBuiltIsKeptAsItWasGiven)
{
    Ref<CGMutablePath> building = CGPathCreateMutable();
    building->addRect(CGRectMake(0, 0, 10, 10));
    Ref<CAShapeLayer> shape = CAShapeLayer::layer();
    // The layer must take its own copy of a path that can still grow. If it kept the caller's
    // object, the drawing could change with no setter called and no generation moved.
    shape->setPath(building);
    shape->setShadowPath(building);
    std::uint64_t generation = shape->generation();
    // Adds to the caller's path after both setters have run; neither copy in the layer may pick up
    // the ellipse.
    building->addEllipseInRect(CGRectMake(0, 0, 4, 4));
    EXPECT_EQ(shape->path()->elements().size(), 5u) << "the rectangle alone: a move, three lines and the close";
    EXPECT_EQ(shape->shadowPath()->elements().size(), 5u);
    EXPECT_EQ(shape->generation(), generation);

    // A finished path is shared as it is: paths never change once made.
    Ref<CGPath> ring = CGPathCreateWithEllipseInRect(CGRectMake(0, 0, 6, 6), nullptr);
    shape->setPath(ring);
    // Compares the pointers, which shows that a finished path is kept without a copy.
    EXPECT_EQ(shape->path(), ring.get());
}

}
