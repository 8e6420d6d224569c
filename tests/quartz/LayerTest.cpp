/*
 * Exercises layers through direct calls and through selectors sent by name, which must reach the
 * same properties. The tests start from default values and clamping, go on to the sublayer tree
 * with its ordering, ownership and refusal of loops, and end with geometry and the values handed
 * over for drawing. The geometry tests rest on one relation: a frame is worked out from bounds,
 * anchor point, position and transform, and setting a frame works back to bounds size and
 * position. Each test builds its own layers, so they can run in any order.
 */
#include <quartz/Quartz.h>
#include <runtime/Runtime.h>
#include <support/DiagnosticCapture.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Ref<CGColor> white() { return CGColorCreateSRGB(1, 1, 1, 1); }

TEST(Layer, HasThePlatformsDefaults)
{
    Ref<CALayer> layer = CALayer::layer();
    EXPECT_EQ(layer->bounds(), CGRectZero);
    EXPECT_EQ(layer->position(), CGPointZero);
    EXPECT_EQ(layer->anchorPoint(), CGPointMake(0.5, 0.5));
    EXPECT_EQ(layer->affineTransform(), CGAffineTransformIdentity);
    EXPECT_EQ(layer->opacity(), 1);
    EXPECT_EQ(layer->backgroundColor(), nullptr);
    EXPECT_EQ(layer->cornerRadius(), 0);
    EXPECT_FALSE(layer->masksToBounds());
    EXPECT_FALSE(layer->isHidden());
    EXPECT_EQ(layer->shadowOpacity(), 0) << "no shadow until one is asked for";
    EXPECT_EQ(layer->shadowRadius(), 3);
    EXPECT_EQ(layer->shadowOffset(), CGSizeMake(0, -3));
    // Asserted rather than expected, because the next line reads through the pointer and must not
    // run on null.
    ASSERT_TRUE(layer->shadowColor());
    EXPECT_EQ(layer->shadowColor()->components(), (CGColorComponents { 0, 0, 0, 1 })) << "opaque black";
    EXPECT_EQ(layer->shadowPath(), nullptr);

    Ref<CAShapeLayer> shape = CAShapeLayer::layer();
    EXPECT_EQ(shape->path(), nullptr);
    ASSERT_TRUE(shape->fillColor());
    EXPECT_EQ(shape->fillColor()->components(), (CGColorComponents { 0, 0, 0, 1 }));
    EXPECT_EQ(shape->strokeColor(), nullptr);
    EXPECT_EQ(shape->lineWidth(), 1);
}

TEST(Layer, BackdropsKeepTheirBlurAndSaturationInRange)
{
    Ref<CABackdropLayer> backdrop = CABackdropLayer::layer();
    EXPECT_EQ(backdrop->blurRadius(), 0);
    EXPECT_EQ(backdrop->saturation(), 1);
    // Sent by selector while saturation goes through the C++ setter; the getters below must see
    // both.
    msgSend<void>(backdrop, NIM_SEL("setBlurRadius:"), 20.0);
    backdrop->setSaturation(1.8);
    EXPECT_EQ(backdrop->blurRadius(), 20);
    EXPECT_EQ(backdrop->saturation(), 1.8);
    // The values are 20 and 1.8 at this point, so reading 0 afterwards shows that a negative value
    // is clamped and not ignored. Saturation may go above 1, as 1.8 did.
    backdrop->setBlurRadius(-3);
    backdrop->setSaturation(-1);
    EXPECT_EQ(backdrop->blurRadius(), 0);
    EXPECT_EQ(backdrop->saturation(), 0);
    EXPECT_TRUE(backdrop->isKindOfClass(CALayer::staticClass())) << "a backdrop is placed, clipped and faded as any layer";
}

TEST(Layer, ClassesAreKnownByNameFromLoad)
{
    for (const char* name : { "CALayer", "CAShapeLayer", "CABackdropLayer", "CGColor", "CGPath", "CGImage", "CASpringAnimation" }) {
        SCOPED_TRACE(name);
        // The lookup gives null for an unregistered name. Nothing in this test makes an instance
        // first, so registration cannot depend on one.
        EXPECT_NE(objc_lookUpClass(name), nullptr);
    }
    EXPECT_EQ(class_getSuperclass(objc_getClass("CALayer")), objc_getClass("NSObject"));
    EXPECT_EQ(class_getSuperclass(objc_getClass("CAShapeLayer")), objc_getClass("CALayer"));
}

TEST(Layer, AnswersWhatIsCalledOnItByName)
{
    // The preview card's shadow plate and the selection ring, set up by selector.
    Ref<CALayer> plate = make<CALayer>();
    // Held in a variable so that the getter can be compared with this very object below.
    Ref<CGColor> black = CGColorCreateSRGB(0, 0, 0, 1);
    msgSend<void>(plate, NIM_SEL("setCornerRadius:"), 15.0);
    // Masking is off by default as well, so this shows that the selector is answered and leaves
    // the value off, not that it changes anything.
    msgSend<void>(plate, NIM_SEL("setMasksToBounds:"), false);
    msgSend<void>(plate, NIM_SEL("setShadowOpacity:"), 0.5);
    msgSend<void>(plate, NIM_SEL("setShadowColor:"), black.get());
    msgSend<void>(plate, NIM_SEL("setShadowRadius:"), 10.0);
    EXPECT_EQ(plate->cornerRadius(), 15);
    EXPECT_FALSE(plate->masksToBounds());
    EXPECT_EQ(plate->shadowOpacity(), 0.5);
    EXPECT_EQ(plate->shadowColor(), black.get());
    EXPECT_EQ(plate->shadowRadius(), 10);
    EXPECT_EQ(plate->shadowOffset(), CGSizeMake(0, -3)) << "left at the default";

    // Sent to the class itself. The inherited name must build the class it is sent to, which the
    // exact class check below confirms; a plain CALayer would fail it.
    Ref<CAShapeLayer> ring = msgSend<Ref<CAShapeLayer>>(objc_getClass("CAShapeLayer"), NIM_SEL("layer"));
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isMemberOfClass(CAShapeLayer::staticClass()));
    // The default fill is opaque black, so without a transparent one the ring would be drawn as a
    // filled disc.
    Ref<CGColor> clear = CGColorCreateSRGB(0, 0, 0, 0);
    // The inset is half the line width of 2.5. A stroke lies evenly on both sides of its path, so
    // an oval 57.5 wide puts the outer edge exactly on the 60-point square.
    Ref<CGPath> oval = CGPathCreateWithEllipseInRect(CGRectInset(CGRectMake(0, 0, 60, 60), 1.25, 1.25), nullptr);
    // The colour's only other reference is a temporary that ends with this statement, so the layer
    // has to keep its own for the check of the components further down.
    msgSend<void>(ring, NIM_SEL("setStrokeColor:"), white().get());
    msgSend<void>(ring, NIM_SEL("setFillColor:"), clear.get());
    msgSend<void>(ring, NIM_SEL("setLineWidth:"), 2.5);
    msgSend<void>(ring, NIM_SEL("setPath:"), oval.get());
    EXPECT_EQ(msgSend<double>(ring, NIM_SEL("lineWidth")), 2.5);
    EXPECT_EQ(ring->path(), oval.get());
    EXPECT_EQ(ring->fillColor(), clear.get());
    EXPECT_EQ(ring->strokeColor()->components(), (CGColorComponents { 1, 1, 1, 1 }));

    msgSend<void>(plate, NIM_SEL("addSublayer:"), ring.get());
    EXPECT_EQ(ring->superlayer(), plate.get());
    // The ring outlives its removal because the local reference still holds it, which lets the
    // next line ask for its superlayer.
    msgSend<void>(ring, NIM_SEL("removeFromSuperlayer"));
    EXPECT_EQ(ring->superlayer(), nullptr);
    EXPECT_TRUE(plate->sublayers().empty());

    EXPECT_EQ(msgSend<Ref<CALayer>>(objc_getClass("CALayer"), NIM_SEL("layer"))->isa(), CALayer::staticClass());
}

// Gives the sublayers from back to front as plain pointers, so a whole order can be compared in
// one go. The pointers hold no references and are good only while something else keeps the layers.
std::vector<CALayer*> sublayersOf(const CALayer& layer)
{
    std::vector<CALayer*> result;
    for (const Ref<CALayer>& sublayer : layer.sublayers())
        result.push_back(sublayer.get());
    return result;
}

TEST(LayerTree, KeepsSublayersInOrderAndMovesThemBetweenSuperlayers)
{
    Ref<CALayer> cell = CALayer::layer();
    Ref<CALayer> icon = CALayer::layer();
    Ref<CALayer> label = CALayer::layer();
    Ref<CALayer> ring = CALayer::layer();
    cell->addSublayer(icon);
    cell->addSublayer(label);
    cell->addSublayer(ring);
    EXPECT_EQ(sublayersOf(*cell), (std::vector<CALayer*> { icon.get(), label.get(), ring.get() })) << "each added in front of the others";

    // The icon is already in this cell. It must be moved and not listed twice, so the count stays
    // at three.
    cell->addSublayer(icon);
    EXPECT_EQ(sublayersOf(*cell), (std::vector<CALayer*> { label.get(), ring.get(), icon.get() })) << "adding again brings it to the front";

    cell->insertSublayer(icon, 0);
    EXPECT_EQ(sublayersOf(*cell), (std::vector<CALayer*> { icon.get(), label.get(), ring.get() }));
    // The ring is last already, so clamping 99 to the end leaves the order as it was.
    cell->insertSublayer(ring, 99);
    EXPECT_EQ(sublayersOf(*cell), (std::vector<CALayer*> { icon.get(), label.get(), ring.get() })) << "an index past the end is the end";

    Ref<CALayer> other = CALayer::layer();
    // No removal comes first: adding to a new superlayer takes the label out of the old one.
    other->addSublayer(label);
    EXPECT_EQ(label->superlayer(), other.get());
    EXPECT_EQ(sublayersOf(*cell), (std::vector<CALayer*> { icon.get(), ring.get() })) << "a layer has one superlayer";
}

TEST(LayerTree, RefusesLoops)
{
    support::DiagnosticCapture diagnostics;
    Ref<CALayer> root = CALayer::layer();
    Ref<CALayer> child = CALayer::layer();
    Ref<CALayer> grandchild = CALayer::layer();
    root->addSublayer(child);
    child->addSublayer(grandchild);
    // The root is two levels above the grandchild, so the check has to follow the superlayers all
    // the way up, not just look at the nearest one.
    grandchild->addSublayer(root);
    child->addSublayer(child);
    // Ends the capture before the collected lines are read.
    diagnostics.stop();
    EXPECT_EQ(root->superlayer(), nullptr);
    EXPECT_EQ(child->superlayer(), root.get());
    EXPECT_TRUE(grandchild->sublayers().empty());
    // One line for each refused call. It is asserted because the next line indexes into the list.
    ASSERT_EQ(diagnostics.lines.size(), 2u);
    EXPECT_EQ(diagnostics.lines[0], "CALayer: a layer cannot become a sublayer of itself or of a layer inside it; refused");
}

TEST(LayerTree, OwnsSublayersAndForgetsAGoneSuperlayer)
{
    WeakRef<CALayer> weakChild;
    // Declared outside the block so that it outlives its superlayer.
    Ref<CALayer> kept = CALayer::layer();
    {
        Ref<CALayer> parent = CALayer::layer();
        Ref<CALayer> child = CALayer::layer();
        weakChild = child.get();
        parent->addSublayer(child);
        parent->addSublayer(kept);
        // Drops the local reference, leaving the parent as the only owner of the child.
        child = nullptr;
        EXPECT_TRUE(weakChild.get()) << "the superlayer keeps its sublayers";
    }
    EXPECT_FALSE(weakChild.get());
    EXPECT_EQ(kept->superlayer(), nullptr) << "the superlayer is gone; the back-pointer with it";

    // Removing the last reference's holder from inside the layer's own call.
    Ref<CALayer> parent = CALayer::layer();
    WeakRef<CALayer> weakOnly;
    {
        Ref<CALayer> only = CALayer::layer();
        weakOnly = only.get();
        parent->addSublayer(only);
    }
    // The weak reference gives a plain pointer, so the parent holds the only strong reference and
    // this call gives it up. The layer has to stay alive until its own method returns, or the rest
    // of that method would run on freed memory.
    weakOnly.get()->removeFromSuperlayer();
    EXPECT_FALSE(weakOnly.get()) << "released once the call is over, not during it";
}

// The frame's corner is the position minus the anchor's share of the size, after the transform has
// been applied about the anchor. For movedDown, x is 30 - 12 = 18 and y is 22 - 12 + 8 = 18. A
// scale of zero leaves an empty frame at the position itself.
TEST(LayerGeometry, FrameComesFromBoundsAnchorPositionAndTransform)
{
    struct Case {
        const char* name;
        CGRect bounds;
        CGPoint anchor;
        CGPoint position;
        CGAffineTransform transform;
        CGRect frame;
    } cases[] = {
        { "centred", CGRectMake(0, 0, 60, 60), { 0.5, 0.5 }, { 30, 30 }, CGAffineTransformIdentity, CGRectMake(0, 0, 60, 60) },
        { "topLeftAnchor", CGRectMake(0, 0, 60, 40), { 0, 0 }, { 10, 10 }, CGAffineTransformIdentity, CGRectMake(10, 10, 60, 40) },
        // The icon shrunk to 0.85 about its centre: 51 points wide, 4.5 in from each side.
        { "shrunkAboutCentre", CGRectMake(0, 0, 60, 60), { 0.5, 0.5 }, { 30, 30 }, CGAffineTransformMakeScale(0.85, 0.85),
            CGRectMake(4.5, 4.5, 51, 51) },
        { "movedDown", CGRectMake(0, 0, 24, 24), { 0.5, 0.5 }, { 30, 22 }, CGAffineTransformMakeTranslation(0, 8),
            CGRectMake(18, 18, 24, 24) },
        // The bounds' origin moves the contents, not the frame.
        { "scrolledBounds", CGRectMake(100, 50, 20, 20), { 0.5, 0.5 }, { 10, 10 }, CGAffineTransformIdentity, CGRectMake(0, 0, 20, 20) },
        { "scaledToNothing", CGRectMake(0, 0, 300, 300), { 0.5, 0.5 }, { 200, 400 }, CGAffineTransformMakeScale(0, 0),
            CGRectMake(200, 400, 0, 0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<CALayer> layer = CALayer::layer();
        layer->setBounds(c.bounds);
        layer->setAnchorPoint(c.anchor);
        layer->setPosition(c.position);
        layer->setAffineTransform(c.transform);
        CGRect frame = layer->frame();
        // Compared with a tolerance because 0.85 has no exact binary form, so 51 and 4.5 may come
        // out a rounding step away.
        EXPECT_NEAR(frame.origin.x, c.frame.origin.x, 1e-12);
        EXPECT_NEAR(frame.origin.y, c.frame.origin.y, 1e-12);
        EXPECT_NEAR(frame.size.width, c.frame.size.width, 1e-12);
        EXPECT_NEAR(frame.size.height, c.frame.size.height, 1e-12);
    }
}

TEST(LayerGeometry, SettingTheFrameSetsBoundsSizeAndPosition)
{
    Ref<CALayer> layer = CALayer::layer();
    // A bounds origin other than zero, so that a setter which reset it would be noticed.
    layer->setBounds(CGRectMake(5, 5, 1, 1));
    layer->setFrame(CGRectMake(10, 20, 60, 40));
    EXPECT_EQ(layer->bounds(), CGRectMake(5, 5, 60, 40)) << "the bounds keep their origin";
    // The position is where the anchor falls in the new frame: 10 + 0.5 * 60 = 40 and 20 + 0.5 *
    // 40 = 40.
    EXPECT_EQ(layer->position(), CGPointMake(40, 40));
    layer->setAnchorPoint({ 0, 1 });
    layer->setFrame(CGRectMake(0, 0, 10, 10));
    // With the anchor at (0, 1) the position is the frame's far corner in y: 0 + 0 * 10 = 0 and 0
    // + 1 * 10 = 10.
    EXPECT_EQ(layer->position(), CGPointMake(0, 10));
    EXPECT_EQ(layer->frame(), CGRectMake(0, 0, 10, 10));
}

TEST(LayerGeometry, ConvertsPointsBetweenLayers)
{
    // A window-sized root, a 300-point router centred at (200, 400) and scaled by a half, and
    // a 60-point cell in it at (240, 150).
    Ref<CALayer> root = CALayer::layer();
    root->setFrame(CGRectMake(0, 0, 400, 800));
    Ref<CALayer> router = CALayer::layer();
    router->setBounds(CGRectMake(0, 0, 300, 300));
    router->setPosition({ 200, 400 });
    router->setAffineTransform(CGAffineTransformMakeScale(0.5, 0.5));
    root->addSublayer(router);
    Ref<CALayer> cell = CALayer::layer();
    cell->setFrame(CGRectMake(240, 150, 60, 60));
    router->addSublayer(cell);

    // The router's origin sits at (200 - 75, 400 - 75) in the root, each router point half a point.
    EXPECT_EQ(router->convertPointToLayer({ 0, 0 }, root.get()), CGPointMake(125, 325));
    // The cell's centre is (270, 180) in the router, which the half scale brings to (125 + 135,
    // 325 + 90) = (260, 415) in the root. The next checks take that point back again.
    EXPECT_EQ(cell->convertPointToLayer({ 30, 30 }, root.get()), CGPointMake(125 + 270 * 0.5, 325 + 180 * 0.5));
    EXPECT_EQ(cell->convertPointFromLayer({ 260, 415 }, root.get()), CGPointMake(30, 30));
    EXPECT_EQ(cell->convertPointFromLayer({ 260, 415 }, nullptr), CGPointMake(30, 30)) << "null stands for the root's space";
    // Called on the ancestor this time, so conversion must work whichever of the two layers is
    // asked.
    EXPECT_EQ(root->convertPointFromLayer({ 30, 30 }, cell.get()), CGPointMake(260, 415));
    // The cell's corner (240, 150) becomes (125 + 120, 325 + 75).
    EXPECT_EQ(msgSend<CGPoint>(cell, NIM_SEL("convertPoint:toLayer:"), CGPointMake(0, 0), static_cast<CALayer*>(root.get())),
        CGPointMake(245, 400));
}

TEST(LayerProperties, PresentationWithoutAnimationsIsTheModel)
{
    Ref<CALayer> layer = CALayer::layer();
    Ref<CGColor> grey = CGColorCreateSRGB(0.5, 0.5, 0.5, 0.8);
    layer->setBackgroundColor(grey);
    layer->setOpacity(0.3);
    layer->setCornerRadius(30);
    // Returned by value, so what was read here does not follow later changes; after the colour is
    // cleared below, the presentation has to be asked for again.
    CALayerProperties drawn = layer->presentation();
    EXPECT_EQ(drawn.opacity, 0.3);
    EXPECT_EQ(drawn.cornerRadius, 30);
    EXPECT_EQ(drawn.backgroundColor.get(), grey.get()) << "the colour object itself, not a copy";
    EXPECT_EQ(layer->backgroundColor(), grey.get());
    layer->setBackgroundColor(nullptr);
    EXPECT_EQ(layer->presentation().backgroundColor, nullptr);
}

}
