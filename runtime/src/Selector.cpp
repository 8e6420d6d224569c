/*
 * Interns selector names: the table owns one heap-allocated selector for each distinct name and
 * never frees it, so a pointer handed out stays valid for the life of the process.
 */
#include <runtime/Selector.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct objc_selector {
    std::string name;
};

namespace {
std::unordered_map<std::string_view, std::unique_ptr<objc_selector>>& selectorTable()
{
    static auto* table = new std::unordered_map<std::string_view, std::unique_ptr<objc_selector>>();
    return *table;
}
}

SEL sel_registerName(const char* name)
{
    if (!name)
        return nullptr;
    auto& table = selectorTable();
    if (auto it = table.find(name); it != table.end())
        return it->second.get();
    auto selector = std::make_unique<objc_selector>(objc_selector { name });
    // The key views the selector's own string, which stays put when its owner moves; the caller's
    // buffer may not last.
    std::string_view key = selector->name;
    SEL result = selector.get();
    table.emplace(key, std::move(selector));
    return result;
}

const char* sel_getName(SEL sel) { return sel ? sel->name.c_str() : "<null selector>"; }
