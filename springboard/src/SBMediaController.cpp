/*
 * Provides the single media controller, made on first use, and registers its class so that
 * sharedInstance and nowPlayingApplication answer to their selectors.
 */
#include <springboard/SBMediaController.h>

Class SBMediaController::staticClass()
{
    static Class cls = rt::ClassBuilder<SBMediaController>("SBMediaController", NSObject::staticClass())
                           .classMethod<&SBMediaController::sharedInstance>("sharedInstance")
                           .method<&SBMediaController::nowPlayingApplication>("nowPlayingApplication")
                           .build();
    return cls;
}

SBMediaController* SBMediaController::sharedInstance()
{
    // Never released: SpringBoard's controllers live as long as the process.
    static SBMediaController* shared = make<SBMediaController>().leakRef();
    return shared;
}
