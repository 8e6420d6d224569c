#pragma once

// A stream buffer that swallows what is written to it: the benchmarks and the soak run give the
// simulator a trace to write, and measure the switch, not the writing of JSON.
//
//     bench::NullBuffer nothing;
//     std::ostream out(&nothing);
//     sbsim::Trace trace(out, [] { return CAClock::shared().now(); });

#include <streambuf>

namespace bench {

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

}
