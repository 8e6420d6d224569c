#pragma once

// AXSpringBoardServer is SpringBoard's accessibility server; of it, only the reveal of system
// search is here. A reveal shows the search field over whatever is on screen until the next
// launch or return home.
//
//     Ref<Object> server = msgSend<Ref<Object>>(objc_getClass("AXSpringBoardServer"), NIM_SEL("server"));
//     msgSend<void>(server, NIM_SEL("revealSpotlight"));

#include <foundation/NSObject.h>

#include <functional>

class AXSpringBoardServer : public NSObject {
public:
    static Class staticClass();

    AXSpringBoardServer() = default;

    static AXSpringBoardServer* server();

    void revealSpotlight();

    bool isSpotlightVisible() const { return m_spotlightVisible; }
    void dismissSpotlight();
    // Called when the search field appears or goes.
    void setVisibilityHandler(std::function<void(bool visible)> handler) { m_visibilityHandler = std::move(handler); }

private:
    bool m_spotlightVisible { false };
    std::function<void(bool)> m_visibilityHandler;
};
