/*
 * Runs the three installers; their order is free, as none needs another.
 */
#include "Categories.h"

#include <Extensions/Extensions.h>

void installExtensions()
{
    nimbrel::categories::installMap();
    nimbrel::categories::installHexStringConverter();
    nimbrel::categories::installParentViewController();
}
