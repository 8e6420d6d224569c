#pragma once

// Property lists on disk and in memory: reading a file into a libplist tree, writing a tree
// back atomically, and mapping between libplist nodes and Foundation objects.

#include <runtime/Object.h>

#include <plist/plist.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace ns::plist {

struct NodeDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
// An owned libplist tree.
using Node = std::unique_ptr<void, NodeDeleter>;

enum class ReadStatus {
    Ok,
    // There is no file at the path.
    Missing,
    // Something is at the path but cannot be read (a folder, no permission, an I/O error).
    Unreadable,
    // The file was read but is not a property list, or its root is not a dictionary.
    Corrupt,
    // The file is larger than largestSuiteFile; nothing of it was kept.
    TooLarge,
};

// The largest preference file read, far beyond what any suite holds.
constexpr std::uintmax_t largestSuiteFile = 4 << 20;

struct ReadResult {
    ReadStatus status;
    // The root dictionary when the status is Ok; null otherwise.
    Node root;
};

// Calls visit(key, value) for each entry of a dictionary node, in the library's order, until
// a call returns false; answers whether every call returned true. The key may be null.
template<typename Visit> bool forEachEntry(plist_t dictionary, Visit&& visit)
{
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dictionary, &iterator);
    if (!iterator)
        return true;
    std::unique_ptr<void, decltype(&std::free)> ownedIterator(iterator, &std::free);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dictionary, iterator, &key, &value);
        std::unique_ptr<char, decltype(&std::free)> ownedKey(key, &std::free);
        if (!value)
            return true;
        if (!visit(static_cast<const char*>(key), value))
            return false;
    }
}

// Reads a binary or XML property list whose root is a dictionary. Never writes anything, and
// never waits: only a regular file is opened. Bytes the plist library cannot be trusted with
// (see PropertyListPrecheck.h) read as corrupt.
ReadResult readDictionaryFile(const std::filesystem::path&);

// Writes the tree as a binary property list: to a new file in the same folder, flushed to
// disk, then renamed over the path, so that a crash leaves either the old file or the new
// one and never a half-written one. Creates the folders that are missing.
bool writeFileAtomically(const std::filesystem::path&, plist_t root);

// Removes the temporaries that writers of the file left when they were killed mid-write.
// Call it only while holding the file's lock (FileLock.h), so that the temporary of a writer
// still at work is never taken from under it.
void removeStaleTemporaries(const std::filesystem::path&);

// The Foundation object for a node: booleans and numbers give NSNumber, strings NSString,
// arrays NSArray and dictionaries NSDictionary. Nodes with no Foundation form here (data,
// dates, identifiers) give null, and inside a collection they are left out.
Ref<Object> toObject(plist_t);

// The node for a Foundation object, or null when the object (or anything inside it) is not
// a property-list object.
Node fromObject(Object*);

}
