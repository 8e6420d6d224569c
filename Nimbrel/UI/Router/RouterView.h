#pragma once

// RouterView is the round switcher at the centre of the overlay: a blurred disc holding up to
// five application cells and a stack cell on an outer circle (radius 150), and three
// quick-action buttons on an inner circle (radius 75): previous application on the left,
// search on top, close on the right.
//
//     Ref<RouterView> router = make<RouterView>();
//     router->initWithBlurEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyleSystemUltraThinMaterial).get(), nullptr);
//     router->setLayoutUpdateBlock([weakHost](NimbrelApplicationLayoutStruct* record) { ... });
//     router->updateCellsWithNewApplications(records, true);
//     router->handleGestureWithPosition(finger, phase, overlayFullyShown);
//
// Offsets are measured from the router's centre with x to the right and y downward; angles
// are degrees, 0 straight left of the centre, 90 straight above, 180 straight right.
//
// The router keeps no tracking state: each gesture event is judged afresh against the frames
// of its cells and buttons. A cell list exists only after the first population; every
// population replaces the stack cell with a new one, so a selection shown on it is gone.
//
// The class is split over files by concern: construction and the button actions
// (RouterView.cpp), the geometry (RouterViewGeometry.cpp), the population of the cells
// (RouterViewPopulation.cpp) and the tracking of the finger (RouterViewGestures.cpp).

#include <foundation/NSArray.h>
#include <uikit/UIBlurEffect.h>
#include <uikit/UIButton.h>
#include <uikit/UIColor.h>
#include <uikit/UIImpactFeedbackGenerator.h>
#include <uikit/UIView.h>
#include <uikit/UIVisualEffectView.h>

#include <UI/ApplicationLayoutStruct/NimbrelApplicationLayoutStruct.h>
#include <UI/Router/Cell/RouterReusableCellView.h>

#include <functional>

class RouterView : public UIView {
public:
    static Class staticClass();

    // Called with the record of the cell under the finger, or with null.
    using LayoutUpdateBlock = std::function<void(NimbrelApplicationLayoutStruct*)>;

    // The geometry's constants.
    static constexpr double outerRadius = 150;
    static constexpr double innerRadius = 75;
    static constexpr CGFloat cellSide = RouterReusableCellView::side;
    static constexpr CGFloat buttonSide = 48;
    static constexpr NSUInteger maximumApplicationCells = 5;

    // The gesture phase of a lifted finger; every other phase is tracking.
    static constexpr unsigned long long gesturePhaseEnded = 3;

    RouterView() = default;
    ~RouterView() override;

    // A router fully built but with no cell list. A null colour leaves the background clear
    // and hands the stack cells the system grey colour.
    Ref<RouterView> initWithBlurEffect(UIBlurEffect*, UIColor* backgroundColor);
    void setupView();
    void setupStaticCell();
    void setupQuickActionButtons();
    // Replaces the stack cell with a new one and places it by the number of cells in the list.
    void updateStaticCellPosition();

    // The button actions.
    void closeApp();
    void openPrevousApp();
    void searchApp();

    // Geometry.
    double getHardcodedAngleByApplicationsCount(NSUInteger count, NSUInteger order) const;
    CGPoint calculateCoordinatesForCellWithAngle(double angle, double radius) const;
    void activateConstraintsForCell(UIView* cell, CGPoint center);
    void activateConstraintsForQuickActionButton(UIButton*, CGPoint center);

    // Population: null records change nothing.
    void updateCellsWithNewApplications(NSArray* records, bool includingFrontMostApplication);
    void prepareReusableRouterCells(NSArray* records);

    // Tracking; the position is in the window's coordinates.
    void handleGestureWithPosition(CGPoint position, unsigned long long phase, bool interactionEnabled);
    // Unselects every cell and removes every button's highlight, as a new showing begins.
    void clearSelectionAndHighlights();

    // The screen reader's order: the cells and the stack cell from left to right, then the
    // previous-application, search and close buttons. A new array at every call, read from the
    // frames as they are laid out then.
    Ref<NSArray> accessibilityElements() const;

    UIBlurEffect* nimbrelBlurEffect() const { return m_nimbrelBlurEffect.get(); }
    void setNimbrelBlurEffect(Ref<UIBlurEffect>);
    UIColor* nimbrelViewBackgroundColor() const { return m_nimbrelViewBackgroundColor.get(); }
    void setNimbrelViewBackgroundColor(Ref<UIColor>);
    UIVisualEffectView* nimbrelBlurView() const { return m_nimbrelBlurView.get(); }
    void setNimbrelBlurView(Ref<UIVisualEffectView>);
    NSArray* reusableRouterCells() const { return m_reusableRouterCells.get(); }
    void setReusableRouterCells(Ref<NSArray>);
    RouterReusableCellView* staticRouterStackCell() const { return m_staticRouterStackCell.get(); }
    void setStaticRouterStackCell(Ref<RouterReusableCellView>);
    UIButton* closeAppButton() const { return m_closeAppButton.get(); }
    void setCloseAppButton(Ref<UIButton>);
    UIButton* goToPreviousAppButton() const { return m_goToPreviousAppButton.get(); }
    void setGoToPreviousAppButton(Ref<UIButton>);
    UIButton* searchButton() const { return m_searchButton.get(); }
    void setSearchButton(Ref<UIButton>);
    // The getter gives the stored copy; the setter stores a copy of its own.
    LayoutUpdateBlock layoutUpdateBlock() const { return m_layoutUpdateBlock; }
    void setLayoutUpdateBlock(const LayoutUpdateBlock&);

private:
    // The stack cell's angle for the cell list as it is now.
    double stackCellAngle() const;
    void callLayoutUpdateBlock(NimbrelApplicationLayoutStruct*) const;
    void launchApplicationOfRecord(NimbrelApplicationLayoutStruct*) const;
    void activateCenteredSquareConstraints(UIView*, CGFloat side, CGFloat centerXOffset, CGFloat centerYOffset);

    Ref<UIImpactFeedbackGenerator> m_impactFeedbackGenerator;
    Ref<UIVisualEffectView> m_nimbrelBlurView;
    Ref<UIBlurEffect> m_nimbrelBlurEffect;
    Ref<UIColor> m_nimbrelViewBackgroundColor;
    Ref<NSArray> m_reusableRouterCells;
    Ref<UIButton> m_closeAppButton;
    Ref<UIButton> m_goToPreviousAppButton;
    Ref<UIButton> m_searchButton;
    Ref<RouterReusableCellView> m_staticRouterStackCell;
    LayoutUpdateBlock m_layoutUpdateBlock;
};
