#pragma once

// Each category installs its own method; installExtensions runs the three.

namespace nimbrel::categories {

void installMap();
void installHexStringConverter();
void installParentViewController();

}
