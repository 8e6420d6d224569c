#include "ExtensionSymbols.h"

#include <dlfcn.h>

namespace sbsim {

void* ExtensionSymbols::address(const char* name) const
{
    for (void* handle : m_handles) {
        if (void* symbol = dlsym(handle, name))
            return symbol;
    }
    return nullptr;
}

Object* ExtensionSymbols::object(const char* name) const
{
    void* symbol = address(name);
    if (!symbol)
        return nullptr;
    // The variable is a reference one pointer wide; its only member is the object pointer.
    return *static_cast<Object* const*>(symbol);
}

std::optional<bool> ExtensionSymbols::flag(const char* name) const
{
    void* symbol = address(name);
    if (!symbol)
        return std::nullopt;
    return *static_cast<const bool*>(symbol);
}

}
