/*
 * Wraps the extension's record maker so that each record it returns gets a number on its way to
 * the caller. install swaps the method, the replacement calls the previous one and passes the
 * result to assign, and numberOf later searches the weak entries for it.
 */
#include "RecordNumbers.h"

#include <substrate/Substrate.h>

namespace sbsim {

namespace {

    IMP previousGetPackedLayoutStruct = nullptr;

    Ref<Object> numberedGetPackedLayoutStruct(id self, SEL cmd, id application)
    {
        Ref<Object> record = rt::callIMP<Ref<Object>>(previousGetPackedLayoutStruct, self, cmd, application);
        if (record)
            RecordNumbers::shared().assign(record.get());
        return record;
    }

}

RecordNumbers& RecordNumbers::shared()
{
    static RecordNumbers numbers;
    return numbers;
}

bool RecordNumbers::install()
{
    if (m_installed)
        return true;
    Class host = objc_getClass("SBFTouchPassThroughView");
    SEL maker = sel_registerName("getPackedLayoutStructForApplication:");
    Method method = host ? class_getInstanceMethod(host, maker) : nullptr;
    if (!method)
        return false;
    // Only the shape the extension adds can be wrapped: an object from one object.
    if (!rt::encodingsMatch("@@:@", method->types))
        return false;
    MSHookMessageEx(host, maker, rt::makeIMP<&numberedGetPackedLayoutStruct>(), &previousGetPackedLayoutStruct);
    // Success is judged by whether the hook handed back a previous implementation, which the
    // replacement needs to call.
    m_installed = previousGetPackedLayoutStruct != nullptr;
    return m_installed;
}

std::uint64_t RecordNumbers::assign(Object* record)
{
    if (auto known = numberOf(record))
        return *known;
    // Dropping dead entries keeps the list short; numbers are not reused, since m_next only grows.
    prune();
    std::uint64_t number = m_next++;
    m_numbers.emplace_back(WeakRef<Object>(record), number);
    return number;
}

std::optional<std::uint64_t> RecordNumbers::numberOf(Object* record) const
{
    if (!record)
        return std::nullopt;
    for (auto& [weak, number] : m_numbers) {
        // A dead record's entry reads null here, so a new record at the same address does not
        // inherit its number.
        if (weak.get() == record)
            return number;
    }
    return std::nullopt;
}

void RecordNumbers::prune()
{
    std::erase_if(m_numbers, [](const auto& entry) { return !entry.first.get(); });
}

}
