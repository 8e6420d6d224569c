// The loader's filter evaluation on arbitrary plist bytes, against a fixed process: every
// input gets a verdict, and a malformed one says why.

#include <substrate/Loader.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const substrate::ProcessIdentity process { "com.apple.springboard", "SpringBoard",
        [](const std::string& name) { return name == "SBFluidSwitcherGestureManager" || name == "NSObject"; } };
    auto result = substrate::evaluateFilter(std::string_view(reinterpret_cast<const char*>(data), size), process);
    if (result.verdict == substrate::FilterVerdict::Malformed && result.reason.empty())
        std::abort();
    return 0;
}
