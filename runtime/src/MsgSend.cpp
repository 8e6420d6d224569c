/*
 * Words the diagnostics for sends that go wrong, compares type encodings, and sends selectors
 * chosen at run time. performSelector looks the method up on the receiver's class and checks its
 * encoding before calling, because calling an implementation through the wrong signature is
 * undefined behaviour.
 */
#include <runtime/MsgSend.h>

#include <cctype>
#include <string>

namespace {

// A class receiver's isa is its metaclass, which carries the class's name: "server" sent to the
// class UIView reads +[UIView server], and sent to an instance -[UIView server]. The receiver must
// not be null.
std::string describeCall(id receiver, SEL sel)
{
    Class cls = receiver->isa();
    bool toClass = cls->isMetaclass();
    return std::string(toClass ? "+[" : "-[") + cls->name() + " " + sel_getName(sel) + "]";
}

// Drops the digits, so "v24@0:8@16" becomes "v@:@". The result views the storage string, so two
// encodings being compared need one each.
std::string_view withoutOffsets(std::string_view encoding, std::string& storage)
{
    storage.clear();
    for (char c : encoding) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            storage.push_back(c);
    }
    return storage;
}

}

bool rt::encodingsMatch(std::string_view call, std::string_view method)
{
    if (call == method)
        return true;
    std::string a, b;
    return withoutOffsets(call, a) == withoutOffsets(method, b);
}

void rt::reportUnrecognized(id receiver, SEL sel, std::string_view callEncoding)
{
    reportDiagnostic(
        "msgSend: unrecognized selector " + describeCall(receiver, sel) + " (called as \"" + std::string(callEncoding) + "\")");
}

void rt::reportMismatch(id receiver, SEL sel, std::string_view callEncoding, std::string_view methodEncoding)
{
    reportDiagnostic("msgSend: " + describeCall(receiver, sel) + " called as \"" + std::string(callEncoding) + "\" but the method is \""
        + std::string(methodEncoding) + "\"");
}

void rt::reportBlockMismatch(id receiver, SEL sel, std::string_view callEncoding)
{
    reportDiagnostic("msgSend: " + describeCall(receiver, sel) + " called as \"" + std::string(callEncoding)
        + "\" with a block whose C++ argument types differ from the method's");
}

// The result must not be null, as its class is read.
void rt::reportWrongResultClass(id receiver, SEL sel, Class expected, id result)
{
    reportDiagnostic("msgSend: " + describeCall(receiver, sel) + " returned a " + result->isa()->name() + " where a " + expected->name()
        + " was expected");
}

namespace {

// Calls the method only if it returns void or an object and takes just the object argument given,
// if any; otherwise it reports and answers null. Null can therefore also mean a void method, a
// null receiver or a null result.
Ref<Object> perform(id receiver, SEL sel, bool withArgument, id argument)
{
    if (!receiver)
        return nullptr;
    Method method = receiver->isa()->lookUpMethod(sel);
    const char* shape = withArgument ? "@@:@" : "@@:";
    if (!method) {
        rt::reportUnrecognized(receiver, sel, shape);
        return nullptr;
    }
    bool returnsVoid = rt::encodingsMatch(withArgument ? "v@:@" : "v@:", method->types);
    bool returnsObject = rt::encodingsMatch(shape, method->types);
    if (!returnsVoid && !returnsObject) {
        rt::reportMismatch(receiver, sel, shape, method->types);
        return nullptr;
    }
    if (returnsVoid) {
        if (withArgument)
            rt::callIMP<void>(method->imp, receiver, sel, argument);
        else
            rt::callIMP<void>(method->imp, receiver, sel);
        return nullptr;
    }
    if (withArgument)
        return rt::callIMP<Ref<Object>>(method->imp, receiver, sel, argument);
    return rt::callIMP<Ref<Object>>(method->imp, receiver, sel);
}

}

Ref<Object> performSelector(id receiver, SEL sel) { return perform(receiver, sel, false, nullptr); }

Ref<Object> performSelector(id receiver, SEL sel, id argument) { return perform(receiver, sel, true, argument); }
