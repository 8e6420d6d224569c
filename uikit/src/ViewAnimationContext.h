#pragma once

// While a view animation block runs, the views whose animatable properties it changes are
// noted, so that the animation can hold them until it has run.

class UIView;

namespace uikit {

// Notes the view in the innermost running animation block; does nothing outside one.
void noteViewChangedForAnimation(UIView*);

}
