/*
 * Holds whether system search is showing and tells the visibility handler when that changes. The
 * shared object and the reveal are reached through the run time; dismissal is a plain C++ call.
 */
#include <springboard/AXSpringBoardServer.h>
#include <springboard/SpringBoardEvents.h>

Class AXSpringBoardServer::staticClass()
{
    static Class cls = rt::ClassBuilder<AXSpringBoardServer>("AXSpringBoardServer", NSObject::staticClass())
                           .classMethod<&AXSpringBoardServer::server>("server")
                           .method<&AXSpringBoardServer::revealSpotlight>("revealSpotlight")
                           .build();
    return cls;
}

AXSpringBoardServer* AXSpringBoardServer::server()
{
    // Never released: SpringBoard's servers live as long as the process.
    static AXSpringBoardServer* shared = make<AXSpringBoardServer>().leakRef();
    return shared;
}

void AXSpringBoardServer::revealSpotlight()
{
    // Reported on every call, even when search is already showing; the handler below hears only
    // the change from hidden to visible.
    springboard::reportSpotlight();
    bool wasVisible = m_spotlightVisible;
    m_spotlightVisible = true;
    if (!wasVisible && m_visibilityHandler)
        m_visibilityHandler(true);
}

void AXSpringBoardServer::dismissSpotlight()
{
    if (!m_spotlightVisible)
        return;
    // Cleared before the handler runs, so a nested dismissal returns at once.
    m_spotlightVisible = false;
    if (m_visibilityHandler)
        m_visibilityHandler(false);
}
