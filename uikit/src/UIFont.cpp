/*
 * Wraps a quartz font description as a font object that compares by value. The factory methods all
 * end in systemFontOfSize with a size and a weight, which fills in the description and leaves the
 * family at its default. The size, family, line height, equality and hash are then answered from
 * that description.
 */
#include <foundation/NSString.h>
#include <runtime/ClassBuilder.h>
#include <uikit/UIFont.h>

#include <functional>

namespace {

using SystemFont = Ref<UIFont> (*)(double);
using SystemFontWithWeight = Ref<UIFont> (*)(double, UIFontWeight);

}

Class UIFont::staticClass()
{
    // systemFontOfSize is overloaded, so the casts pick which overload each selector is bound to.
    static Class cls = rt::ClassBuilder<UIFont>("UIFont", NSObject::staticClass())
                           .classMethod<static_cast<SystemFont>(&UIFont::systemFontOfSize)>("systemFontOfSize:")
                           .classMethod<static_cast<SystemFontWithWeight>(&UIFont::systemFontOfSize)>("systemFontOfSize:weight:")
                           .classMethod<&UIFont::boldSystemFontOfSize>("boldSystemFontOfSize:")
                           .method<&UIFont::pointSize>("pointSize")
                           .method<&UIFont::familyName>("familyName")
                           .method<&UIFont::lineHeight>("lineHeight")
                           .method<&UIFont::isEqual>("isEqual:")
                           .method<&UIFont::hash>("hash")
                           .build();
    return cls;
}

UIFont::UIFont(quartz::FontDescription description)
    : m_description(std::move(description))
{
}

Ref<UIFont> UIFont::systemFontOfSize(double size) { return systemFontOfSize(size, UIFontWeightRegular); }

Ref<UIFont> UIFont::systemFontOfSize(double size, UIFontWeight weight)
{
    quartz::FontDescription description;
    description.pointSize = size;
    description.weight = weight;
    return make<UIFont>(std::move(description));
}

Ref<UIFont> UIFont::boldSystemFontOfSize(double size) { return systemFontOfSize(size, UIFontWeightBold); }

Ref<NSString> UIFont::familyName() const { return make<NSString>(m_description.family); }

// Measured from the description on each call and not stored.
double UIFont::lineHeight() const { return quartz::measureText("", m_description).height; }

bool UIFont::isEqual(Object* other) const
{
    // The cast gives null for an object that is not a font, which makes the answer false. The
    // identity test comes first and spares the field comparisons.
    const UIFont* font = objectCast<UIFont>(other);
    return font
        && (font == this
            || (font->m_description.family == m_description.family && font->m_description.pointSize == m_description.pointSize
                && font->m_description.weight == m_description.weight));
}

NSUInteger UIFont::hash() const
{
    // The family is left out, which is allowed: equal fonts have equal sizes and weights and so
    // equal hashes, while fonts that differ only in family share a hash and are told apart by
    // isEqual. Any field added here must also be compared there. The shift keeps a size and a
    // weight of the same value from cancelling to zero.
    return std::hash<double> {}(m_description.pointSize) ^ (std::hash<double> {}(m_description.weight) << 1);
}
