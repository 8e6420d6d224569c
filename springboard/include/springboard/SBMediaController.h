#pragma once

// SBMediaController knows which application is playing media, if any.
//
//     Ref<Object> media = msgSend<Ref<Object>>(objc_getClass("SBMediaController"), NIM_SEL("sharedInstance"));
//     Ref<Object> playing = msgSend<Ref<Object>>(media, NIM_SEL("nowPlayingApplication"));

#include <springboard/SBApplication.h>

class SBMediaController : public NSObject {
public:
    static Class staticClass();

    SBMediaController() = default;

    static SBMediaController* sharedInstance();

    // Null while nothing plays.
    SBApplication* nowPlayingApplication() const { return m_nowPlaying.get(); }
    void setNowPlayingApplication(Ref<SBApplication> application) { m_nowPlaying = std::move(application); }

private:
    Ref<SBApplication> m_nowPlaying;
};
