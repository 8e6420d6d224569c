/*
 * Keeps a tree of layers whose model values change at once, while animations decide what is drawn
 * on the way. Setters of animatable properties go through changeAnimatable, which inside an
 * animating CAAnimationScope also starts an animation from the value drawn now. presentation()
 * lays the drawing animations over a copy of the model. Visible changes end in drawingChanged,
 * which stamps a new generation on the layer and its ancestors. A layer owns its sublayers through
 * Ref, and each points back with a plain pointer, so both links must change together.
 */
#include <quartz/AnimationScope.h>
#include <quartz/CALayer.h>
#include <runtime/ClassBuilder.h>
#include <runtime/Diagnostics.h>

#include <algorithm>
#include <string>

namespace {

// No colour gives default components, so a missing colour can be compared and animated like any
// other.
CGColorComponents componentsOf(const CGColor* color) { return color ? color->components() : CGColorComponents {}; }

}

Class CALayer::staticClass()
{
    static Class cls = rt::ClassBuilder<CALayer>("CALayer", NSObject::staticClass())
                           .classMethod<&CALayer::layer>("layer")
                           .method<&CALayer::bounds>("bounds")
                           .method<&CALayer::setBounds>("setBounds:")
                           .method<&CALayer::position>("position")
                           .method<&CALayer::setPosition>("setPosition:")
                           .method<&CALayer::anchorPoint>("anchorPoint")
                           .method<&CALayer::setAnchorPoint>("setAnchorPoint:")
                           .method<&CALayer::affineTransform>("affineTransform")
                           .method<&CALayer::setAffineTransform>("setAffineTransform:")
                           .method<&CALayer::frame>("frame")
                           .method<&CALayer::setFrame>("setFrame:")
                           .method<&CALayer::opacity>("opacity")
                           .method<&CALayer::setOpacity>("setOpacity:")
                           .method<&CALayer::backgroundColor>("backgroundColor")
                           .method<&CALayer::setBackgroundColor>("setBackgroundColor:")
                           .method<&CALayer::cornerRadius>("cornerRadius")
                           .method<&CALayer::setCornerRadius>("setCornerRadius:")
                           .method<&CALayer::masksToBounds>("masksToBounds")
                           .method<&CALayer::setMasksToBounds>("setMasksToBounds:")
                           .method<&CALayer::isHidden>("isHidden")
                           .method<&CALayer::setHidden>("setHidden:")
                           .method<&CALayer::shadowColor>("shadowColor")
                           .method<&CALayer::setShadowColor>("setShadowColor:")
                           .method<&CALayer::shadowOpacity>("shadowOpacity")
                           .method<&CALayer::setShadowOpacity>("setShadowOpacity:")
                           .method<&CALayer::shadowRadius>("shadowRadius")
                           .method<&CALayer::setShadowRadius>("setShadowRadius:")
                           .method<&CALayer::shadowOffset>("shadowOffset")
                           .method<&CALayer::setShadowOffset>("setShadowOffset:")
                           .method<&CALayer::shadowPath>("shadowPath")
                           .method<&CALayer::setShadowPath>("setShadowPath:")
                           .method<&CALayer::contents>("contents")
                           .method<&CALayer::setContents>("setContents:")
                           .method<&CALayer::delegate>("delegate")
                           .method<&CALayer::setDelegate>("setDelegate:")
                           .method<&CALayer::superlayer>("superlayer")
                           .method<&CALayer::addSublayer>("addSublayer:")
                           .method<&CALayer::insertSublayer>("insertSublayer:atIndex:")
                           .method<&CALayer::removeFromSuperlayer>("removeFromSuperlayer")
                           .method<&CALayer::convertPointFromLayer>("convertPoint:fromLayer:")
                           .method<&CALayer::convertPointToLayer>("convertPoint:toLayer:")
                           .method<&CALayer::removeAllAnimations>("removeAllAnimations")
                           .build();
    return cls;
}

Ref<CALayer> CALayer::layer() { return make<CALayer>(); }

CALayer::~CALayer()
{
    // The back pointers own nothing. A sublayer that someone else still holds outlives this layer
    // and would otherwise point at freed memory.
    for (const Ref<CALayer>& sublayer : m_sublayers)
        sublayer->m_superlayer = nullptr;
    // A layer that goes takes its animations with it: they end now, not finished.
    std::vector<Ref<CAAnimation>> animations = std::move(m_animations);
    // The list was moved to a local first, so nothing that endEarly sets off can change the vector
    // being walked.
    for (const Ref<CAAnimation>& animation : animations)
        animation->endEarly();
}

CGAffineTransform CALayerProperties::transformToSuperlayer() const
{
    // The anchor is given as a fraction of the bounds. It is moved to the origin, transformed
    // there, then placed at position. Bounds (0, 0, 100, 50) with anchor (0.5, 0.5) and position
    // (200, 100) have their anchor at (50, 25), so without a transform the corner (0, 0) lands on
    // (150, 75).
    CGPoint anchor { bounds.origin.x + anchorPoint.x * bounds.size.width, bounds.origin.y + anchorPoint.y * bounds.size.height };
    CGAffineTransform toAnchor = CGAffineTransformMakeTranslation(-anchor.x, -anchor.y);
    return CGAffineTransformConcat(CGAffineTransformConcat(toAnchor, transform), CGAffineTransformMakeTranslation(position.x, position.y));
}

// The frame is worked out on each call and never stored; for a rotated layer it is the box around
// the rotated bounds.
CGRect CALayerProperties::frame() const { return CGRectApplyAffineTransform(bounds, transformToSuperlayer()); }

void CALayer::setBounds(CGRect bounds) { changeAnimatable(CALayerProperty::Bounds, bounds); }
void CALayer::setPosition(CGPoint position) { changeAnimatable(CALayerProperty::Position, position); }
// This does not go through changeAnimatable, so it takes effect at once even inside an animating
// scope. Position stays as it is, which means the frame shifts.
void CALayer::setAnchorPoint(CGPoint anchorPoint) { assignDrawn(m_model.anchorPoint, anchorPoint); }
void CALayer::setAffineTransform(CGAffineTransform transform) { changeAnimatable(CALayerProperty::Transform, transform); }
void CALayer::setOpacity(double opacity) { changeAnimatable(CALayerProperty::Opacity, opacity); }
void CALayer::setCornerRadius(double radius) { changeAnimatable(CALayerProperty::CornerRadius, radius); }
void CALayer::setShadowOpacity(double opacity) { changeAnimatable(CALayerProperty::ShadowOpacity, opacity); }

// The order matters: applyValue puts a new colour made from the components into the model, and the
// assignment after it puts the caller's object, or null, in its place. The other way round the
// model would lose both null and a colour that varies with the appearance.
void CALayer::setBackgroundColor(Ref<CGColor> color)
{
    // The model keeps the colour object itself (or none); an animation moves between the
    // components, with no colour counting as clear.
    changeAnimatable(CALayerProperty::BackgroundColor, componentsOf(color.get()));
    // Colours with the same components now may still differ in the other appearance.
    assignDrawn(m_model.backgroundColor, std::move(color));
}

void CALayer::setFrame(CGRect frame)
{
    frame = CGRectStandardize(frame);
    if (CGRectIsNull(frame))
        return;
    // Only the size comes from the frame; the bounds origin is kept, so the layer's content does
    // not shift inside it.
    CGRect bounds = m_model.bounds;
    bounds.size = frame.size;
    // The inverse of frame() for an identity transform: frame (10, 20, 100, 50) with anchor (0.5,
    // 0.5) gives position (60, 45). Both changes use the setters, so in an animating scope
    // position and bounds are each animated.
    setPosition({ frame.origin.x + m_model.anchorPoint.x * frame.size.width, frame.origin.y + m_model.anchorPoint.y * frame.size.height });
    setBounds(bounds);
}

// The kind of value returned for a property must be the kind applyValue reads for it, since
// changeAnimatable hands these values on as the start of an animation.
CAAnimationValue CALayer::modelValue(CALayerProperty property) const
{
    switch (property) {
    case CALayerProperty::Bounds:
        return m_model.bounds;
    case CALayerProperty::Position:
        return m_model.position;
    case CALayerProperty::Opacity:
        return m_model.opacity;
    case CALayerProperty::Transform:
        return m_model.transform;
    case CALayerProperty::BackgroundColor:
        return componentsOf(m_model.backgroundColor.get());
    case CALayerProperty::CornerRadius:
        return m_model.cornerRadius;
    case CALayerProperty::ShadowOpacity:
        return m_model.shadowOpacity;
    }
    return 0.0;
}

// std::get throws when the value holds another kind, so the value must fit the property;
// addAnimation checks this before an animation can reach here.
void CALayer::applyValue(CALayerProperties& properties, CALayerProperty property, const CAAnimationValue& value) const
{
    switch (property) {
    case CALayerProperty::Bounds:
        properties.bounds = std::get<CGRect>(value);
        break;
    case CALayerProperty::Position:
        properties.position = std::get<CGPoint>(value);
        break;
    case CALayerProperty::Opacity:
        properties.opacity = std::get<double>(value);
        break;
    case CALayerProperty::Transform:
        properties.transform = std::get<CGAffineTransform>(value);
        break;
    case CALayerProperty::BackgroundColor:
        // Components carry no colour object, so each application makes a new one.
        properties.backgroundColor = CGColorCreate(std::get<CGColorComponents>(value));
        break;
    case CALayerProperty::CornerRadius:
        properties.cornerRadius = std::get<double>(value);
        break;
    case CALayerProperty::ShadowOpacity:
        properties.shadowOpacity = std::get<double>(value);
        break;
    }
}

void CALayer::changeAnimatable(CALayerProperty property, const CAAnimationValue& newValue)
{
    // Without a scope, or in one that does not animate, the change is immediate.
    CAAnimationScope* scope = CAAnimationScope::current();
    bool animated = scope && scope->animates();
    // The start of a new animation is what is drawn now, read before the model changes.
    CAAnimationValue from = animated ? presentationValue(property) : CAAnimationValue {};
    if (!animated) {
        // The same value set again, with no animation of it to stop, changes nothing drawn.
        bool changed = !(modelValue(property) == newValue) || drawingAnimation(property);
        // Whether anything changed was settled above, because this line overwrites the old model
        // value and the loop below silences the animation that was asked about.
        applyValue(m_model, property, newValue);
        // Silenced animations stay in the list; otherwise one still drawing would go on hiding the
        // value just set.
        for (const Ref<CAAnimation>& animation : m_animations) {
            if (animation->property() == property)
                animation->stopDrawing();
        }
        if (changed)
            drawingChanged();
        return;
    }
    // The model holds the final value from the start, so when the animation ends there is nothing
    // to copy back.
    applyValue(m_model, property, newValue);
    // Starting from the drawn value avoids a jump: a layer on its way from opacity 0 to 1, drawn
    // at 0.5 when it is sent back to 0, animates from 0.5 and not from 1.
    Ref<CAAnimation> animation = scope->timing().makeAnimation(property, from, newValue);
    addAnimation(animation);
    scope->group()->addAnimation(animation.get());
}

CAAnimationValue CALayer::presentationValue(CALayerProperty property) const
{
    // A drawing animation wins over the model, read at the shared clock's current time.
    if (CAAnimation* animation = drawingAnimation(property))
        return animation->valueAt(CAClock::shared().now());
    return modelValue(property);
}

CALayerProperties CALayer::presentation() const
{
    // Work is done on a copy, so the model stays untouched; with nothing drawing, the result
    // equals the model.
    CALayerProperties properties = m_model;
    double now = CAClock::shared().now();
    // Indexed by the property's enum value, so CALayerPropertyCount must be greater than every
    // such value.
    bool seen[CALayerPropertyCount] {};
    // Newest first: at most one animation of a property draws, and a newer one has stopped
    // the older ones, but the check keeps the answer right whatever the order.
    for (auto it = m_animations.rbegin(); it != m_animations.rend(); ++it) {
        CAAnimation& animation = **it;
        int index = static_cast<int>(animation.property());
        // An animation that does not draw now leaves its property unmarked, so an older one that
        // does draw can still supply the value.
        if (seen[index] || !animation.drawsAt(now))
            continue;
        seen[index] = true;
        applyValue(properties, animation.property(), animation.valueAt(now));
    }
    return properties;
}

// The pointer is borrowed from m_animations and is good only while the animation stays listed;
// null means the model value is what shows.
CAAnimation* CALayer::drawingAnimation(CALayerProperty property) const
{
    double now = CAClock::shared().now();
    for (auto it = m_animations.rbegin(); it != m_animations.rend(); ++it) {
        if ((*it)->property() == property && (*it)->drawsAt(now))
            return it->get();
    }
    return nullptr;
}

bool CALayer::addAnimation(Ref<CAAnimation> animation)
{
    if (!animation)
        return false;
    // Only an animation that is still waiting may be added, so one object cannot run on two layers
    // or twice on one.
    if (animation->state() != CAAnimation::State::Waiting) {
        rt::reportDiagnostic("CALayer: an animation of " + std::string(animation->keyPath()) + " was added a second time; refused");
        return false;
    }
    // Refused before it joins the list, since applyValue would throw on such a value when the
    // layer is next presented.
    if (!quartz::valueFitsProperty(animation->fromValue(), animation->property())
        || !quartz::valueFitsProperty(animation->toValue(), animation->property())) {
        rt::reportDiagnostic("CALayer: an animation of " + std::string(animation->keyPath()) + " has values of another kind; refused");
        return false;
    }
    // This runs before the new animation is listed, or the loop would silence that one too.
    for (const Ref<CAAnimation>& other : m_animations) {
        if (other->property() == animation->property())
            other->stopDrawing();
    }
    // Listed before it starts, so that animationEnded can find it however soon it ends.
    m_animations.push_back(animation);
    animation->start(this);
    drawingChanged();
    return true;
}

void CALayer::removeAllAnimations()
{
    // With the list emptied first, an animation that reports its end through animationEnded finds
    // no entry there. The loop stays undisturbed, and the drawing is marked changed once, not once
    // for each animation.
    std::vector<Ref<CAAnimation>> animations = std::move(m_animations);
    m_animations.clear();
    for (const Ref<CAAnimation>& animation : animations)
        animation->endEarly();
    if (!animations.empty())
        drawingChanged();
}

void CALayer::animationEnded(CAAnimation* animation)
{
    // An animation no longer listed is ignored, as happens after removeAllAnimations has taken the
    // list away.
    auto found = std::find_if(m_animations.begin(), m_animations.end(), [&](const Ref<CAAnimation>& a) { return a.get() == animation; });
    if (found != m_animations.end()) {
        m_animations.erase(found);
        // Its last value gives way to the model's.
        drawingChanged();
    }
}

bool CALayer::isAnimating() const
{
    // Being listed is not enough, since a silenced animation may still be there.
    return std::any_of(m_animations.begin(), m_animations.end(), [](const Ref<CAAnimation>& a) { return a->isDrawing(); });
}

std::uint64_t CALayer::nextGeneration()
{
    // One thread changes layers.
    static std::uint64_t last = 0;
    // Numbers start at 1 and are shared by all layers, for generations and placements alike, so a
    // later change always has the larger number.
    return ++last;
}

void CALayer::drawingChanged()
{
    std::uint64_t generation = nextGeneration();
    // Ancestors get the same number, so a look at a layer's own generation shows whether anything
    // inside it changed. If the last number was 41, a change to a grandchild stamps 42 on it, its
    // parent and the root, while its siblings keep theirs.
    for (CALayer* layer = this; layer; layer = layer->m_superlayer)
        layer->m_generation = generation;
}

Ref<CGPath> CALayer::keptPath(Ref<CGPath> path)
{
    // A mutable path could be altered by its holder later without the layer hearing of it, so a
    // copy is kept. Other paths are shared, and null passes through.
    if (path && objectCast<CGMutablePath>(path.get()))
        return CGPathCreateCopy(path.get());
    return path;
}

bool CALayer::isDescendantOf(const CALayer* ancestor) const
{
    // The walk begins at this layer, so a layer counts as its own descendant; placeSublayer relies
    // on that to refuse adding a layer to itself.
    for (const CALayer* layer = this; layer; layer = layer->m_superlayer) {
        if (layer == ancestor)
            return true;
    }
    return false;
}

void CALayer::addSublayer(Ref<CALayer> layer) { placeSublayer(layer.get(), m_sublayers.size()); }

void CALayer::insertSublayer(Ref<CALayer> layer, unsigned index) { placeSublayer(layer.get(), index); }

void CALayer::placeSublayer(CALayer* layer, std::size_t index)
{
    if (!layer)
        return;
    // A loop in the tree would make every walk along m_superlayer endless.
    if (isDescendantOf(layer)) {
        rt::reportDiagnostic("CALayer: a layer cannot become a sublayer of itself or of a layer inside it; refused");
        return;
    }
    // Leaving the old place may drop a reference the tree held; this one keeps the layer alive
    // until it is inserted again.
    Ref<CALayer> keep = layer;
    if (layer->m_superlayer == this) {
        // Moving within this layer: the index counts the other sublayers.
        auto found = std::find_if(m_sublayers.begin(), m_sublayers.end(), [&](const Ref<CALayer>& s) { return s.get() == layer; });
        m_sublayers.erase(found);
    } else {
        // This also marks the old superlayer as changed, and does nothing for a layer that has
        // none.
        layer->removeFromSuperlayer();
    }
    // Taking the layer out may have shortened the list. With sublayers A, B, C, adding A again
    // asks for index 3, which becomes 2 and gives B, C, A. Too large an index from a caller also
    // means the end.
    index = std::min(index, m_sublayers.size());
    m_sublayers.insert(m_sublayers.begin() + static_cast<std::ptrdiff_t>(index), keep);
    layer->m_superlayer = this;
    // A new number is given even for a move within the same superlayer, because the order of
    // drawing may differ.
    layer->m_placement = nextGeneration();
    // The layer is drawn somewhere else now, and so is everything in it.
    layer->drawingChanged();
}

void CALayer::removeFromSuperlayer()
{
    CALayer* superlayer = m_superlayer;
    if (!superlayer)
        return;
    // The superlayer's reference may be the last one; this layer lives to the end of the call.
    Ref<CALayer> keep = this;
    auto& siblings = superlayer->m_sublayers;
    auto found = std::find_if(siblings.begin(), siblings.end(), [&](const Ref<CALayer>& s) { return s.get() == this; });
    superlayer->drawingChanged();
    m_superlayer = nullptr;
    if (found != siblings.end())
        siblings.erase(found);
}

CGAffineTransform CALayer::transformToRoot() const
{
    CGAffineTransform transform = CGAffineTransformIdentity;
    // Goes outwards one superlayer at a time and stops before the root's own transform, so the
    // result is in the root's bounds coordinates. It reads model values, so running animations do
    // not affect conversions.
    for (const CALayer* layer = this; layer->m_superlayer; layer = layer->m_superlayer)
        transform = CGAffineTransformConcat(transform, layer->m_model.transformToSuperlayer());
    return transform;
}

CGPoint CALayer::convertPointFromLayer(CGPoint point, const CALayer* layer) const
{
    // Goes through the root's coordinates, and a null layer means the point is already in them.
    // Both layers must share a root for the result to mean anything. With no transform and a zero
    // bounds origin, a layer framed at (10, 20) in the root turns root point (15, 25) into (5, 5).
    CGPoint inRoot = layer ? CGPointApplyAffineTransform(point, layer->transformToRoot()) : point;
    return CGPointApplyAffineTransform(inRoot, CGAffineTransformInvert(transformToRoot()));
}

CGPoint CALayer::convertPointToLayer(CGPoint point, const CALayer* layer) const
{
    CGPoint inRoot = CGPointApplyAffineTransform(point, transformToRoot());
    // The same path the other way; for a null layer the point stays in root coordinates.
    return layer ? CGPointApplyAffineTransform(inRoot, CGAffineTransformInvert(layer->transformToRoot())) : inRoot;
}
