/*
 * Builds the four classes by asking for each one's Class and dropping the result; the call itself
 * is what does the registering.
 */
#include <UI/ApplicationLayoutContainer/NimbrelApplicationLayoutContainer.h>
#include <UI/ApplicationLayoutStruct/NimbrelApplicationLayoutStruct.h>
#include <UI/Registration.h>
#include <UI/Router/Cell/RouterReusableCellView.h>
#include <UI/Router/RouterView.h>

void nimbrel_registerUIClasses()
{
    NimbrelApplicationLayoutStruct::staticClass();
    RouterReusableCellView::staticClass();
    RouterView::staticClass();
    NimbrelApplicationLayoutContainer::staticClass();
}
