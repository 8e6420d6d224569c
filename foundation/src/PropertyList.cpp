#include "PropertyList.h"

#include <foundation/NSArray.h>
#include <foundation/NSDictionary.h>
#include <foundation/NSNumber.h>
#include <foundation/NSString.h>
#include <foundation/PropertyListPrecheck.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace ns::plist {

namespace {

    // Closes the descriptor on each early return of readDictionaryFile. It must not be copied, or
    // the same descriptor would be closed twice.
    struct FileDescriptor {
        int fd { -1 };
        ~FileDescriptor()
        {
            if (fd >= 0)
                ::close(fd);
        }
    };

    // A temporary beside the file: "." + its name + "." + the six characters mkstemp picks.
    constexpr std::size_t temporarySuffixLength = 6;
    std::string temporaryPrefix(const std::filesystem::path& path) { return "." + path.filename().string() + "."; }

    bool writeAll(int fd, const char* data, std::size_t size)
    {
        // write may take part of the data: if 60 of 100 bytes go out, the next round starts at
        // byte 60 with 40 left. A call interrupted by a signal is repeated.
        while (size > 0) {
            ssize_t written = ::write(fd, data, size);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }

}

namespace {

    // Whether every string and key of the tree is UTF-8, and the tree nests no deeper than
    // the precheck lets through. A binary list can hold other bytes in its one-byte strings;
    // they read, but cannot be written back, so a write would leave a file that no longer
    // reads at all.
    bool isWritableTree(plist_t node, std::size_t level)
    {
        switch (plist_get_node_type(node)) {
        case PLIST_STRING: {
            std::uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            // The pointer belongs to the node and is not freed here. The explicit length makes the
            // check cover bytes after a zero.
            return !text || ns::isValidUTF8(std::string_view(text, static_cast<std::size_t>(length)));
        }
        case PLIST_ARRAY: {
            // The limit applies to collections; a plain value one level below the deepest allowed
            // collection still passes.
            if (level > maximumNesting)
                return false;
            std::uint32_t size = plist_array_get_size(node);
            for (std::uint32_t i = 0; i < size; ++i) {
                if (!isWritableTree(plist_array_get_item(node, i), level + 1))
                    return false;
            }
            return true;
        }
        case PLIST_DICT:
            if (level > maximumNesting)
                return false;
            return forEachEntry(
                node, [&](const char* key, plist_t value) { return (!key || ns::isValidUTF8(key)) && isWritableTree(value, level + 1); });
        // The other kinds carry no text to check and no children.
        default:
            return true;
        }
    }

    Ref<Object> objectAtLevel(plist_t node, std::size_t level)
    {
        if (!node)
            return nullptr;
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return NSNumber::numberWithBool(value != 0);
        }
        case PLIST_UINT: {
            // The library keeps every integer as 64 unsigned bits; property lists store
            // negative integers in two's complement, so the bits read back as a signed value.
            std::uint64_t value = 0;
            plist_get_uint_val(node, &value);
            // All 64 bits set reads as -1.
            return NSNumber::numberWithLongLong(static_cast<long long>(value));
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return NSNumber::numberWithDouble(value);
        }
        case PLIST_STRING: {
            std::uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            return make<NSString>(text ? std::string(text, static_cast<std::size_t>(length)) : std::string());
        }
        case PLIST_ARRAY: {
            if (level > maximumNesting)
                return nullptr;
            std::vector<Ref<Object>> objects;
            std::uint32_t size = plist_array_get_size(node);
            for (std::uint32_t i = 0; i < size; ++i) {
                // Elements without an object form are left out and later ones move up: a number, a
                // data block and a number become an array of two.
                if (Ref<Object> object = objectAtLevel(plist_array_get_item(node, i), level + 1))
                    objects.push_back(std::move(object));
            }
            return make<NSArray>(std::move(objects));
        }
        case PLIST_DICT: {
            if (level > maximumNesting)
                return nullptr;
            NSDictionary::Storage entries;
            forEachEntry(node, [&](const char* key, plist_t value) {
                if (Ref<Object> object = objectAtLevel(value, level + 1); key && object) {
                    std::string text(key);
                    // The key object is made while text still holds the key; the next line moves
                    // text into the map. If a key occurs twice, the later entry wins.
                    auto keyString = make<NSString>(text);
                    entries.insert_or_assign(std::move(text), NSDictionary::Entry { std::move(keyString), std::move(object) });
                }
                return true;
            });
            return make<NSDictionary>(std::move(entries));
        }
        // Kinds such as data and dates have no object form here, so they give null and the
        // collection around them skips them.
        default:
            return nullptr;
        }
    }

    Node nodeAtLevel(Object* object, std::size_t level)
    {
        // Gives null if the object or anything inside it cannot be stored. Unlike reading, nothing
        // is skipped: one unsuitable element refuses the whole collection, and the part already
        // built is freed by its Node.
        if (auto* number = objectCast<NSNumber>(object)) {
            switch (number->kind()) {
            case NSNumber::Kind::Boolean:
                return Node(plist_new_bool(number->boolValue() ? 1 : 0));
            case NSNumber::Kind::Double:
                return Node(plist_new_real(number->doubleValue()));
            case NSNumber::Kind::Integer:
                // The cast keeps the two's complement bits, so -1 goes in as 2^64 - 1 and
                // objectAtLevel casts it back to -1.
                if (number->longLongValue() < 0)
                    return Node(plist_new_uint(static_cast<std::uint64_t>(number->longLongValue())));
                return Node(plist_new_uint(number->unsignedIntegerValue()));
            }
            return nullptr;
        }
        if (auto* string = objectCast<NSString>(object))
            return Node(plist_new_string(string->UTF8String()));
        // A collection nested deeper than a file may be is not written: it would not read back.
        if (level > maximumNesting)
            return nullptr;
        if (auto* array = objectCast<NSArray>(object)) {
            Node node(plist_new_array());
            for (const Ref<Object>& element : *array) {
                Node item = nodeAtLevel(element.get(), level + 1);
                if (!item)
                    return nullptr;
                // The array takes ownership of the item; without release it would be freed twice.
                plist_array_append_item(node.get(), item.release());
            }
            return node;
        }
        if (auto* dictionary = objectCast<NSDictionary>(object)) {
            Node node(plist_new_dict());
            for (auto& [key, entry] : dictionary->entries()) {
                Node item = nodeAtLevel(entry.object.get(), level + 1);
                if (!item)
                    return nullptr;
                plist_dict_set_item(node.get(), key.c_str(), item.release());
            }
            return node;
        }
        return nullptr;
    }

}

ReadResult readDictionaryFile(const std::filesystem::path& path)
{
    // Only a regular file is opened, and without waiting: opening a named pipe for reading
    // blocks until a writer comes, and opening a device can have effects of its own. The
    // check after opening covers a file swapped in between.
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return { errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Unreadable, nullptr };
    if (!S_ISREG(info.st_mode))
        return { ReadStatus::Unreadable, nullptr };
    FileDescriptor file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0)
        return { errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Unreadable, nullptr };
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return { ReadStatus::Unreadable, nullptr };
    // A suite is a few kilobytes: a file far beyond is none, and reading it whole (a sparse
    // file of gigabytes, a link to a file of the system that never ends) would take the
    // memory and the time of whoever reads it.
    if (static_cast<std::uintmax_t>(info.st_size) > largestSuiteFile)
        return { ReadStatus::TooLarge, nullptr };

    std::vector<char> bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t count = ::read(file.fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return { ReadStatus::Unreadable, nullptr };
        }
        if (count == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + count);
        // The file may grow while it is read, or say it is empty and yet give bytes.
        if (bytes.size() > largestSuiteFile)
            return { ReadStatus::TooLarge, nullptr };
    }
    if (bytes.empty())
        return { ReadStatus::Corrupt, nullptr };

    if (findHazard(bytes.data(), bytes.size()) != Hazard::None)
        return { ReadStatus::Corrupt, nullptr };
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    Node node(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT || !isWritableTree(root, 1))
        return { ReadStatus::Corrupt, nullptr };
    return { ReadStatus::Ok, std::move(node) };
}

bool writeFileAtomically(const std::filesystem::path& path, plist_t root)
{
    char* data = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &data, &length);
    if (!data)
        return false;
    std::unique_ptr<char, void (*)(char*)> bytes(data, [](char* p) { plist_to_bin_free(p); });

    std::error_code error;
    std::filesystem::path folder = path.parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, error);
    if (error) {
        errno = error.value();
        return false;
    }

    std::string temporary = (folder / (temporaryPrefix(path) + std::string(temporarySuffixLength, 'X'))).string();
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    errno = 0;
    bool ok = writeAll(fd, bytes.get(), length) && ::fsync(fd) == 0;
    int reason = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok && reason)
        errno = reason;
    if (ok)
        ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        // The caller names the reason (a full disk, a folder without the right to write).
        int failure = errno ? errno : EIO;
        ::unlink(temporary.c_str());
        errno = failure;
        return false;
    }
    // The rename itself is made durable by flushing the folder.
    int folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

// Call this with the file's lock held: a temporary that another writer is still filling looks just
// like an abandoned one.
void removeStaleTemporaries(const std::filesystem::path& path)
{
    std::string prefix = temporaryPrefix(path);
    // A bare file name has an empty parent, which the directory iterator could not open.
    std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    std::error_code error;
    // Names are collected first and deleted afterwards, so the folder does not change while it is
    // being listed.
    std::vector<std::filesystem::path> stale;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        // For "settings.plist" the prefix is ".settings.plist.", 16 characters, so only names of
        // 22 characters go further.
        if (name.size() != prefix.size() + temporarySuffixLength || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        bool picked = std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
            [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
        // Kept apart from error, so that one entry whose status cannot be read does not end the
        // loop.
        std::error_code statusError;
        // symlink_status looks at the entry itself, so a link to a regular file is not deleted.
        if (picked && it->symlink_status(statusError).type() == std::filesystem::file_type::regular)
            stale.push_back(it->path());
    }
    // A file that cannot be deleted is left for a later call.
    for (const auto& file : stale)
        std::filesystem::remove(file, error);
}

// Builds separate objects and does not take over the node, so the caller's Node still frees the
// tree.
Ref<Object> toObject(plist_t node) { return objectAtLevel(node, 1); }

Node fromObject(Object* object) { return nodeAtLevel(object, 1); }

}
