#pragma once

// RouterReusableCellView is one round cell of the radial switcher, in one of two styles fixed
// when it is made:
//
// - an application cell shows the icon of one application record as a 60-point disc. The
//   router makes it with the plain init and fills it again with other records at every
//   population, so a refill only swaps the picture;
// - the stack cell (initStaticCellWithColor:) is a grey disc with the stack symbol over a
//   counter of applications, and taps once (medium) when it becomes selected.
//
//     Ref<RouterReusableCellView> cell = make<RouterReusableCellView>();
//     cell->init();
//     cell->updateWithLayoutStruct(record, tint);
//     cell->setSelected(); // white ring at once, icon shrinks to 0.85 over 0.1 s
//
// For the screen reader a cell is one element: an application cell is a button labelled with
// its application's name, the stack cell reads its count ("No apps", "1 app", "3 apps"), and a
// cell that becomes selected announces its label.
//
// A cell is selected exactly while it has a border layer; setSelected and setUnselected act
// only on a change of state, so the router may send them on every gesture update.
//
// Pitfall: the cell neither places nor sizes itself. Everything inside is laid out for the
// 60-point square that the router pins it to; the ring in particular is drawn for that size.

#include <quartz/CAShapeLayer.h>
#include <uikit/UIAccessibility.h>
#include <uikit/UIColor.h>
#include <uikit/UIImage.h>
#include <uikit/UIImageView.h>
#include <uikit/UIImpactFeedbackGenerator.h>
#include <uikit/UILabel.h>
#include <uikit/UIView.h>

#include <UI/ApplicationLayoutStruct/NimbrelApplicationLayoutStruct.h>

class UIStackView;

class RouterReusableCellView : public UIView {
public:
    static Class staticClass();

    // The side of the square that the router pins every cell to; everything inside a cell is
    // laid out for it.
    static constexpr CGFloat side = 60;

    RouterReusableCellView() = default;
    ~RouterReusableCellView() override;

    // An application cell showing the record, as a plain cell given updateWithLayoutStruct.
    Ref<RouterReusableCellView> initWithLayoutStruct(NimbrelApplicationLayoutStruct*, UIColor* tintColor);
    // A stack cell with no record and a counter of 0. The colour is kept, never drawn with.
    Ref<RouterReusableCellView> initStaticCellWithColor(UIColor*);

    // Takes the record (and its icon) and the colour; the selection stays as it was.
    void updateWithLayoutStruct(NimbrelApplicationLayoutStruct*, UIColor* tintColor);
    void updateColor(UIColor*);
    void configureCell();
    void setupSubviews();
    void activateConstraintsForContainer(UIStackView*);
    void activateConstraints();
    void addBorder();
    void removeBorder();
    void setSelected();
    void setUnselected();
    // Stack cell: stores the value and shows it. Application cell: nothing.
    void updateStaticCounterWithValue(NSUInteger);

    UIImageView* iconImageView() const { return m_iconImageView.get(); }
    void setIconImageView(Ref<UIImageView>);
    NimbrelApplicationLayoutStruct* layoutStruct() const { return m_layoutStruct.get(); }
    void setLayoutStruct(Ref<NimbrelApplicationLayoutStruct>);
    CAShapeLayer* borderLayer() const { return m_borderLayer.get(); }
    void setBorderLayer(Ref<CAShapeLayer>);
    NSUInteger applicationsCounter() const { return m_applicationsCounter; }
    void setApplicationsCounter(NSUInteger);
    UILabel* applicationsCounterLabel() const { return m_applicationsCounterLabel.get(); }
    void setApplicationsCounterLabel(Ref<UILabel>);

    // Read-only views of the fields that have no property, for the router's tests and tools.
    bool isStackStyle() const { return m_isStackStyle; }
    UIColor* routerCellTintColor() const { return m_routerCellTintColor.get(); }
    UIImpactFeedbackGenerator* staticCellImpactGenerator() const { return m_staticCellImpactGenerator.get(); }

private:
    // The screen reader's label and traits for the cell as it is now.
    void updateAccessibility();

    Ref<UIImpactFeedbackGenerator> m_staticCellImpactGenerator;
    Ref<UIImage> m_routerCellIcon;
    Ref<UIColor> m_routerCellTintColor;
    bool m_isStackStyle { false };
    Ref<UIImageView> m_iconImageView;
    Ref<NimbrelApplicationLayoutStruct> m_layoutStruct;
    NSUInteger m_applicationsCounter { 0 };
    Ref<UILabel> m_applicationsCounterLabel;
    Ref<CAShapeLayer> m_borderLayer;
};
