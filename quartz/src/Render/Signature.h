#pragma once

// A 64-bit signature of what a drawing is made from (FNV-1a over the bytes of each value), for
// the renderer's kept groups, pictures and blurs: 64 bits make a collision between two
// different drawings of one layer, one frame after the other, vanishingly unlikely.

#include <quartz/AffineTransform.h>
#include <quartz/CGColor.h>
#include <quartz/CGPath.h>
#include <runtime/Fnv1a.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace quartz::render {

class Signature {
public:
    void bytes(const void* data, std::size_t size) { m_hash = rt::fnv1a(data, size, m_hash); }
    template<typename T> void value(const T& v)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes(&v, sizeof v);
    }
    void text(const std::string& s)
    {
        value(s.size());
        bytes(s.data(), s.size());
    }
    void color(const CGColor* color)
    {
        if (!color) {
            value(-1.0);
            return;
        }
        // As drawn now: a colour that adapts to the appearance is read in the current one.
        const CGColorComponents& c = color->components();
        value(c.red);
        value(c.green);
        value(c.blue);
        value(c.alpha);
    }
    void rect(const CGRect& r)
    {
        value(r.origin.x);
        value(r.origin.y);
        value(r.size.width);
        value(r.size.height);
    }
    void transform(const CGAffineTransform& t)
    {
        value(t.a);
        value(t.b);
        value(t.c);
        value(t.d);
        value(t.tx);
        value(t.ty);
    }
    void path(const CGPath* path)
    {
        if (!path) {
            value(std::size_t { 0 });
            return;
        }
        value(path->elements().size());
        for (const CGPathElement& element : path->elements()) {
            value(element.type);
            for (const CGPoint& point : element.points) {
                value(point.x);
                value(point.y);
            }
        }
    }
    std::uint64_t result() const { return m_hash; }

private:
    std::uint64_t m_hash { rt::fnv1aOffsetBasis<std::uint64_t> };
};

}
