#include "PropertyList.h"
#include "PlistPrecheck.h"

#include <foundation/NSArray.h>
#include <foundation/NSDictionary.h>
#include <foundation/NSNumber.h>
#include <foundation/NSString.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace ns::plist {

namespace {

    struct FileDescriptor {
        int fd { -1 };
        ~FileDescriptor()
        {
            if (fd >= 0)
                ::close(fd);
        }
    };

    bool writeAll(int fd, const char* data, std::size_t size)
    {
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


    // Whether every string and key of the tree is UTF-8. A binary list can hold other bytes
    // in its one-byte strings; they read, but cannot be written back, so a write would leave a
    // file that no longer reads at all.
    bool holdsOnlyUTF8(plist_t node)
    {
        switch (plist_get_node_type(node)) {
        case PLIST_STRING: {
            std::uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            return !text || ns::isValidUTF8(std::string_view(text, static_cast<std::size_t>(length)));
        }
        case PLIST_ARRAY: {
            std::uint32_t size = plist_array_get_size(node);
            for (std::uint32_t i = 0; i < size; ++i) {
                if (!holdsOnlyUTF8(plist_array_get_item(node, i)))
                    return false;
            }
            return true;
        }
        case PLIST_DICT: {
            plist_dict_iter iterator = nullptr;
            plist_dict_new_iter(node, &iterator);
            bool valid = true;
            while (iterator && valid) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, iterator, &key, &value);
                if (!value) {
                    std::free(key);
                    break;
                }
                valid = (!key || ns::isValidUTF8(key)) && holdsOnlyUTF8(value);
                std::free(key);
            }
            std::free(iterator);
            return valid;
        }
        default:
            return true;
        }
    }

}

ReadResult readDictionaryFile(const std::filesystem::path& path)
{
    FileDescriptor file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0)
        return { errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Unreadable, nullptr };
    struct stat info;
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return { ReadStatus::Unreadable, nullptr };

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
        // libplist takes a 32-bit length; a file beyond it is no preferences file.
        if (bytes.size() > UINT32_MAX)
            return { ReadStatus::Corrupt, nullptr };
    }
    if (bytes.empty())
        return { ReadStatus::Corrupt, nullptr };

    if (foundation::plistHasKeyWithZeroCharacter(bytes.data(), bytes.size()))
        return { ReadStatus::Corrupt, nullptr };
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    Node node(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT || !holdsOnlyUTF8(root))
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
    if (error)
        return false;

    std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, bytes.get(), length) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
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

Ref<Object> toObject(plist_t node)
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
        // The library keeps every integer as 64 unsigned bits; property lists store negative
        // integers in two's complement, so the bits read back as a signed value.
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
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
        std::vector<Ref<Object>> objects;
        std::uint32_t size = plist_array_get_size(node);
        for (std::uint32_t i = 0; i < size; ++i) {
            if (Ref<Object> object = toObject(plist_array_get_item(node, i)))
                objects.push_back(std::move(object));
        }
        return make<NSArray>(std::move(objects));
    }
    case PLIST_DICT: {
        NSDictionary::Storage entries;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        if (!iterator)
            return make<NSDictionary>();
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator, &key, &value);
            if (!value) {
                std::free(key);
                break;
            }
            if (Ref<Object> object = toObject(value); key && object) {
                std::string text(key);
                auto keyString = make<NSString>(text);
                entries.insert_or_assign(std::move(text), NSDictionary::Entry { std::move(keyString), std::move(object) });
            }
            std::free(key);
        }
        std::free(iterator);
        return make<NSDictionary>(std::move(entries));
    }
    default:
        return nullptr;
    }
}

Node fromObject(Object* object)
{
    if (auto* number = objectCast<NSNumber>(object)) {
        switch (number->kind()) {
        case NSNumber::Kind::Boolean:
            return Node(plist_new_bool(number->boolValue() ? 1 : 0));
        case NSNumber::Kind::Double:
            return Node(plist_new_real(number->doubleValue()));
        case NSNumber::Kind::Integer:
            if (number->longLongValue() < 0)
                return Node(plist_new_uint(static_cast<std::uint64_t>(number->longLongValue())));
            return Node(plist_new_uint(number->unsignedIntegerValue()));
        }
        return nullptr;
    }
    if (auto* string = objectCast<NSString>(object))
        return Node(plist_new_string(string->UTF8String()));
    if (auto* array = objectCast<NSArray>(object)) {
        Node node(plist_new_array());
        for (const Ref<Object>& element : *array) {
            Node item = fromObject(element.get());
            if (!item)
                return nullptr;
            plist_array_append_item(node.get(), item.release());
        }
        return node;
    }
    if (auto* dictionary = objectCast<NSDictionary>(object)) {
        Node node(plist_new_dict());
        for (auto& [key, entry] : dictionary->entries()) {
            Node item = fromObject(entry.object.get());
            if (!item)
                return nullptr;
            plist_dict_set_item(node.get(), key.c_str(), item.release());
        }
        return node;
    }
    return nullptr;
}

}
