#pragma once

// Type encodings in the platform's notation ("v@:@" and so on), derived from C++ types at
// compile time. A method's encoding is its return type, then the receiver (@), the selector
// (:) and each argument.
//
// Layers that define structures passed by value specialise rt::Encoding for them:
//
//     struct Offset { double dx, dy; };
//     template<> struct rt::Encoding<Offset> { static constexpr EncodingString value { "{Offset=dd}" }; };
//
// A type with no encoding is a compile error, so an unsupported call never builds.

#include <runtime/Forward.h>
#include <runtime/Ref.h>

#include <cstddef>
#include <functional>
#include <string_view>
#include <type_traits>

namespace rt {

template<std::size_t N> struct EncodingString {
    char chars[N + 1] {};

    constexpr EncodingString() = default;
    constexpr EncodingString(const char (&text)[N + 1])
    {
        for (std::size_t i = 0; i <= N; ++i)
            chars[i] = text[i];
    }
    constexpr std::string_view view() const { return { chars, N }; }
    constexpr const char* c_str() const { return chars; }
};

template<std::size_t N> EncodingString(const char (&)[N]) -> EncodingString<N - 1>;

template<std::size_t A, std::size_t B> constexpr EncodingString<A + B> operator+(const EncodingString<A>& a, const EncodingString<B>& b)
{
    EncodingString<A + B> result;
    for (std::size_t i = 0; i < A; ++i)
        result.chars[i] = a.chars[i];
    for (std::size_t i = 0; i < B; ++i)
        result.chars[A + i] = b.chars[i];
    result.chars[A + B] = 0;
    return result;
}

// Selectors are tested first: objc_selector is incomplete outside the run time, and asking
// is_base_of about an incomplete class does not compile, so a SEL argument must never get there.
template<typename T>
concept ObjectPointer
    = std::is_pointer_v<T> && !std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>,
          objc_selector> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<T>>> && !std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, objc_class>;

template<typename T, typename = void> struct Encoding;

#define NIM_SIMPLE_ENCODING(type, text)                                                                                                    \
    template<> struct Encoding<type> {                                                                                                     \
        static constexpr EncodingString value { text };                                                                                    \
    };

NIM_SIMPLE_ENCODING(void, "v")
NIM_SIMPLE_ENCODING(bool, "B")
NIM_SIMPLE_ENCODING(char, "c")
NIM_SIMPLE_ENCODING(signed char, "c")
NIM_SIMPLE_ENCODING(unsigned char, "C")
NIM_SIMPLE_ENCODING(short, "s")
NIM_SIMPLE_ENCODING(unsigned short, "S")
NIM_SIMPLE_ENCODING(int, "i")
NIM_SIMPLE_ENCODING(unsigned int, "I")
NIM_SIMPLE_ENCODING(long, "q")
NIM_SIMPLE_ENCODING(unsigned long, "Q")
NIM_SIMPLE_ENCODING(long long, "q")
NIM_SIMPLE_ENCODING(unsigned long long, "Q")
NIM_SIMPLE_ENCODING(float, "f")
NIM_SIMPLE_ENCODING(double, "d")
NIM_SIMPLE_ENCODING(const char*, "*")
NIM_SIMPLE_ENCODING(char*, "*")
NIM_SIMPLE_ENCODING(SEL, ":")
NIM_SIMPLE_ENCODING(Class, "#")
NIM_SIMPLE_ENCODING(std::nullptr_t, "@")
#undef NIM_SIMPLE_ENCODING

template<typename T> struct Encoding<T, std::enable_if_t<ObjectPointer<T>>> {
    static constexpr EncodingString value { "@" };
};

template<typename T> struct Encoding<Ref<T>> {
    static constexpr EncodingString value { "@" };
};

template<typename T> struct Encoding<NonnullRef<T>> {
    static constexpr EncodingString value { "@" };
};

template<typename T> struct Encoding<T, std::enable_if_t<std::is_enum_v<T>>> {
    static constexpr auto value = Encoding<std::underlying_type_t<T>>::value;
};

// Pointers to anything but objects and characters: ^ and the pointee (bool* is "^B").
template<typename T>
struct Encoding<T*,
    std::enable_if_t<
        !ObjectPointer<
            T*> && !std::is_same_v<std::remove_cv_t<T>, char> && !std::is_same_v<std::remove_cv_t<T>, objc_class> && !std::is_same_v<std::remove_cv_t<T>, objc_selector>>> {
    static constexpr auto value = EncodingString { "^" } + Encoding<std::remove_cv_t<T>>::value;
};

template<typename T> using Decayed = std::remove_cvref_t<T>;

template<typename... Ts> constexpr auto concatEncodings()
{
    if constexpr (sizeof...(Ts) == 0)
        return EncodingString<0> {};
    else
        return (Encoding<Decayed<Ts>>::value + ...);
}

// Blocks: "@?" with the block's signature in angle brackets, as the platform's extended
// encodings write it, so that two blocks of different shapes never pass for each other.
template<typename R, typename... A> struct Encoding<std::function<R(A...)>> {
    static constexpr auto value = EncodingString { "@?<" } + Encoding<Decayed<R>>::value + EncodingString { "@?" } + concatEncodings<A...>()
        + EncodingString { ">" };
};

template<typename R, typename... Args> constexpr auto methodEncoding()
{
    return Encoding<Decayed<R>>::value + EncodingString { "@:" } + concatEncodings<Args...>();
}

}
