#pragma once

// A layer: a rectangle in a tree of layers that the renderer draws, back to front, each at its
// place in its superlayer. Views draw through layers: a view's frame, alpha, transform,
// background and corner radius are its layer's.
//
// Every property has a model value, which its getter answers and which changes the moment it
// is set, and a presentation value, which is what is drawn at the clock's current time. The
// two differ while an animation of the property runs: inside an animation scope, setting an
// animatable property (bounds, position, opacity, transform, background colour, corner
// radius, shadow opacity) starts an animation from the presentation value to the new model
// value (see AnimationScope.h). Outside a scope, a set is drawn at once.
//
//     Ref<CALayer> cell = CALayer::layer();
//     Ref<CALayer> ring = CALayer::layer();
//     ring->setFrame(CGRectMake(0, 0, 60, 60));
//     cell->addSublayer(ring);
//     CALayerProperties drawn = ring->presentation();
//
// Ownership: a layer owns its sublayers; its superlayer is a plain back-pointer, cleared when
// the superlayer goes.

#include <foundation/NSObject.h>
#include <quartz/Animation.h>
#include <quartz/LayerProperties.h>

#include <cstdint>
#include <utility>
#include <vector>

class CALayer : public NSObject {
public:
    static Class staticClass();
    static Ref<CALayer> layer();

    CALayer() = default;
    ~CALayer() override;

    // Geometry.
    CGRect bounds() const { return m_model.bounds; }
    void setBounds(CGRect);
    CGPoint position() const { return m_model.position; }
    void setPosition(CGPoint);
    CGPoint anchorPoint() const { return m_model.anchorPoint; }
    void setAnchorPoint(CGPoint);
    CGAffineTransform affineTransform() const { return m_model.transform; }
    void setAffineTransform(CGAffineTransform);
    // The rectangle the layer covers in its superlayer, from its bounds, anchor point,
    // position and transform.
    CGRect frame() const { return m_model.frame(); }
    // Sets the size of the bounds and the position so that the untransformed layer covers the
    // rectangle; the bounds' origin and the transform stay.
    void setFrame(CGRect);

    // Appearance.
    double opacity() const { return m_model.opacity; }
    void setOpacity(double);
    CGColor* backgroundColor() const { return m_model.backgroundColor.get(); }
    void setBackgroundColor(Ref<CGColor>);
    double cornerRadius() const { return m_model.cornerRadius; }
    void setCornerRadius(double);
    bool masksToBounds() const { return m_model.masksToBounds; }
    void setMasksToBounds(bool masks) { assignDrawn(m_model.masksToBounds, masks); }
    bool isHidden() const { return m_model.hidden; }
    void setHidden(bool hidden) { assignDrawn(m_model.hidden, hidden); }
    CGColor* shadowColor() const { return m_model.shadowColor.get(); }
    void setShadowColor(Ref<CGColor> color) { assignDrawn(m_model.shadowColor, std::move(color)); }
    double shadowOpacity() const { return m_model.shadowOpacity; }
    void setShadowOpacity(double);
    double shadowRadius() const { return m_model.shadowRadius; }
    void setShadowRadius(double radius) { assignDrawn(m_model.shadowRadius, radius); }
    CGSize shadowOffset() const { return m_model.shadowOffset; }
    void setShadowOffset(CGSize offset) { assignDrawn(m_model.shadowOffset, offset); }
    CGPath* shadowPath() const { return m_model.shadowPath.get(); }
    // A path still being built (a CGMutablePath) is copied, so that what the layer draws
    // changes only through its setters.
    void setShadowPath(Ref<CGPath> path) { assignDrawn(m_model.shadowPath, keptPath(std::move(path))); }
    CGImage* contents() const { return m_model.contents.get(); }
    void setContents(Ref<CGImage> image) { assignDrawn(m_model.contents, std::move(image)); }
    CALayerContentsGravity contentsGravity() const { return m_model.contentsGravity; }
    void setContentsGravity(CALayerContentsGravity gravity) { assignDrawn(m_model.contentsGravity, gravity); }
    const std::string& contentsSymbol() const { return m_model.contentsSymbol; }
    void setContentsSymbol(std::string name) { assignDrawn(m_model.contentsSymbol, std::move(name)); }
    CGColor* contentsTintColor() const { return m_model.contentsTintColor.get(); }
    void setContentsTintColor(Ref<CGColor> color) { assignDrawn(m_model.contentsTintColor, std::move(color)); }

    // The object the layer works for (a view), not retained.
    Object* delegate() const { return m_delegate.get(); }
    void setDelegate(Object* delegate) { m_delegate = delegate; }

    // The model values, all together.
    const CALayerProperties& model() const { return m_model; }
    // What is drawn at the clock's current time.
    CALayerProperties presentation() const;
    CAAnimationValue presentationValue(CALayerProperty) const;
    CAAnimationValue modelValue(CALayerProperty) const;

    // The tree.
    CALayer* superlayer() const { return m_superlayer; }
    const std::vector<Ref<CALayer>>& sublayers() const { return m_sublayers; }
    // Adds the layer in front of every other sublayer, taking it from its superlayer first.
    // A layer cannot be added to itself or to a layer inside it (that would make the tree a
    // loop); such an add is refused with a diagnostic line.
    void addSublayer(Ref<CALayer>);
    // As addSublayer, at the index among the sublayers (the end when past it).
    void insertSublayer(Ref<CALayer>, unsigned index);
    void removeFromSuperlayer();
    bool isDescendantOf(const CALayer*) const;

    // Converts points between the model coordinate spaces of two layers. A null layer stands
    // for the space of this layer's root.
    CGPoint convertPointFromLayer(CGPoint, const CALayer*) const;
    CGPoint convertPointToLayer(CGPoint, const CALayer*) const;
    // Maps this layer's coordinates to those of its root layer (model values).
    CGAffineTransform transformToRoot() const;

    // Animations.
    // Takes a waiting animation and starts it at the clock's current time; it replaces any
    // animation of the same property in deciding what is drawn. Refused, with a diagnostic
    // line, when the animation is not waiting or its values do not fit its property.
    bool addAnimation(Ref<CAAnimation>);
    // Ends every animation of the layer now, not finished.
    void removeAllAnimations();
    // The layer's animations that have not ended, oldest first.
    const std::vector<Ref<CAAnimation>>& animations() const { return m_animations; }
    // The animation that decides what is drawn for the property now, or null.
    CAAnimation* drawingAnimation(CALayerProperty) const;
    // Whether any animation decides what the layer draws now: what it draws then moves with
    // the clock.
    bool isAnimating() const;

    // Change tracking, for whoever keeps what a tree drew from one frame to the next (a
    // compositor). The generation is a number never used before, taken anew by the layer and
    // every layer above it whenever something that decides what the layer or a layer inside
    // it draws changes: a drawn property set to another value (an equal value changes
    // nothing), a sublayer added, moved or taken away, an animation added or ended. A tree
    // whose top layer has the generation it had when it was read draws what it drew then,
    // unless a layer in it was animating, an image it draws had its pixels changed in place
    // (images keep versions of their own), or the appearance changed (colours that follow it).
    std::uint64_t generation() const { return m_generation; }
    // Where the layer was placed among its superlayer's sublayers: a number never used before,
    // taken each time it is added, inserted or moved. The other sublayers keep theirs, and
    // their order among themselves, so whoever compares two drawing orders need only look at
    // the layers placed since.
    std::uint64_t placement() const { return m_placement; }

protected:
    // Sets an animatable property: animated inside an animation scope, drawn at once outside.
    void changeAnimatable(CALayerProperty, const CAAnimationValue& newValue);
    // Called by every setter that changes what the layer draws (subclasses' included).
    void drawingChanged();
    // Sets a drawn property, marking the change when the value is another one.
    template<typename T, typename V> void assignDrawn(T& field, V&& value)
    {
        if (field == value)
            return;
        field = std::forward<V>(value);
        drawingChanged();
    }
    // The path as a layer keeps it: a mutable one is copied (see setShadowPath).
    static Ref<CGPath> keptPath(Ref<CGPath>);

private:
    friend class CAAnimation;
    void animationEnded(CAAnimation*);
    void applyValue(CALayerProperties&, CALayerProperty, const CAAnimationValue&) const;
    void placeSublayer(CALayer*, std::size_t index);

    CALayerProperties m_model;
    CALayer* m_superlayer { nullptr };
    std::vector<Ref<CALayer>> m_sublayers;
    std::vector<Ref<CAAnimation>> m_animations;
    WeakRef<Object> m_delegate;
    std::uint64_t m_generation { nextGeneration() };
    std::uint64_t m_placement { 0 };

    static std::uint64_t nextGeneration();
};
