/*
 * Replaces a method on one class and hands back, through result, a way to call what was there
 * before. A method of the class's own is swapped in place; an inherited one stays untouched on the
 * superclass and is overridden by an added method.
 */
#include "SuperTrampoline.h"

#include <runtime/Class.h>
#include <runtime/Diagnostics.h>
#include <substrate/Substrate.h>

#include <string>

void MSHookMessageEx(Class cls, SEL sel, IMP replacement, IMP* result)
{
    if (!cls || !sel || !replacement)
        return;

    if (Method own = cls->ownMethod(sel)) {
        IMP previous = method_setImplementation(own, replacement);
        if (result)
            *result = previous;
        return;
    }

    Method inherited = cls->superclass() ? cls->superclass()->lookUpMethod(sel) : nullptr;
    if (!inherited) {
        rt::reportDiagnostic(std::string("MSHookMessageEx: no method ") + (cls->isMetaclass() ? "+[" : "-[") + cls->name() + " "
            + sel_getName(sel) + "] to hook");
        return;
    }

    // Made before the method is added, so that a failure here leaves the class as it was.
    IMP forward = substrate::makeSuperTrampoline(cls, sel);
    if (!forward)
        return;
    class_addMethod(cls, sel, replacement, inherited->types.c_str());
    if (result)
        *result = forward;
}
