#include <quartz/Appearance.h>

namespace quartz {

namespace {

    // One thread draws; the appearance is read there.
    Appearance appearance = Appearance::Light;

}

Appearance currentAppearance() { return appearance; }

void setCurrentAppearance(Appearance value) { appearance = value; }

}
