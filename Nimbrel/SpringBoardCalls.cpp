// The two SpringBoard operations that go through the shared application object.

#include "SpringBoard.h"

#include <uikit/UIApplication.h>

namespace sb {

Ref<Object> frontMostApplication()
{
    return msgSend<Ref<Object>>(UIApplication::sharedApplication(), NIM_SEL("_accessibilityFrontMostApplication"));
}

void launchApplication(NSString* bundleIdentifier)
{
    // The result says whether SpringBoard accepted the request; nothing depends on it.
    msgSend<bool>(UIApplication::sharedApplication(), NIM_SEL("launchApplicationWithIdentifier:suspended:"), bundleIdentifier, false);
}

}
