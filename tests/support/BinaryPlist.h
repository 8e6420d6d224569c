#pragma once

// The bytes of a binary property list that libplist writes for a tree a test has built; the
// tree is freed, so a test can hand over a freshly made tree in one expression.

#include <plist/plist.h>

#include <cstdint>
#include <string>

namespace support {

inline std::string binaryPlist(plist_t root)
{
    char* data = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &data, &length);
    std::string bytes(data ? data : "", data ? length : 0);
    plist_to_bin_free(data);
    plist_free(root);
    return bytes;
}

}
