#pragma once

// Property lists on disk and in memory: reading a file into a libplist tree, writing a tree
// back atomically, and mapping between libplist nodes and Foundation objects.

#include <runtime/Object.h>

#include <plist/plist.h>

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
};

struct ReadResult {
    ReadStatus status;
    // The root dictionary when the status is Ok; null otherwise.
    Node root;
};

// Reads a binary or XML property list whose root is a dictionary. Never writes anything.
ReadResult readDictionaryFile(const std::filesystem::path&);

// Writes the tree as a binary property list: to a new file in the same folder, flushed to
// disk, then renamed over the path, so that a crash leaves either the old file or the new
// one and never a half-written one. Creates the folders that are missing.
bool writeFileAtomically(const std::filesystem::path&, plist_t root);

// The Foundation object for a node: booleans and numbers give NSNumber, strings NSString,
// arrays NSArray and dictionaries NSDictionary. Nodes with no Foundation form here (data,
// dates, identifiers) give null, and inside a collection they are left out.
Ref<Object> toObject(plist_t);

// The node for a Foundation object, or null when the object (or anything inside it) is not
// a property-list object.
Node fromObject(Object*);

}
