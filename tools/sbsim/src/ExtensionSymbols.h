#pragma once

// Reads what a loaded extension holds through the names it exports: its module-level
// variables, found with dlsym on the handles the loader opened, in load order. The values are
// read where the extension keeps them, at the moment of asking, so a reader sees the
// extension's own state and never a copy.
//
// An object variable is a strong reference one pointer wide (the extension's module
// reference); a flag is a bool. A name that no loaded library exports reads as absent.

#include <runtime/Object.h>

#include <optional>
#include <vector>

namespace sbsim {

class ExtensionSymbols {
public:
    void addHandle(void* handle) { m_handles.push_back(handle); }
    bool empty() const { return m_handles.empty(); }

    // The address of the first exported symbol of that name, or null.
    void* address(const char* name) const;
    // Whether some library exports the name.
    bool exports(const char* name) const { return address(name) != nullptr; }
    // The object an exported reference holds (borrowed), or null when it holds none or the
    // name is not exported.
    Object* object(const char* name) const;
    std::optional<bool> flag(const char* name) const;

private:
    std::vector<void*> m_handles;
};

}
