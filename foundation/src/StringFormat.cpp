#include "StringFormat.h"

#include "Unicode.h"

#include <foundation/NSString.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cwchar>

namespace ns {

namespace {

    // A va_list that helpers can share: on some targets va_list is an array, which does not pass
    // to a function by reference cleanly.
    struct Arguments {
        va_list list;
    };

    enum class Length {
        None,
        Char, // hh
        Short, // h
        Long, // l
        LongLong, // ll, q
        Size, // z
        IntMax, // j
        PtrDiff, // t
        LongDouble, // L
    };

    struct Spec {
        std::string flags;
        bool hasWidth { false };
        int width { 0 };
        bool hasPrecision { false };
        int precision { 0 };
        Length length { Length::None };
    };

    const char* lengthText(Length length)
    {
        switch (length) {
        case Length::None:
            return "";
        case Length::Char:
            return "hh";
        case Length::Short:
            return "h";
        case Length::Long:
            return "l";
        case Length::LongLong:
            return "ll";
        case Length::Size:
            return "z";
        case Length::IntMax:
            return "j";
        case Length::PtrDiff:
            return "t";
        case Length::LongDouble:
            return "L";
        }
        return "";
    }

    // The printf directive for one conversion, rebuilt from what was parsed (with * resolved).
    std::string directive(const Spec& spec, char conversion, bool withLength = true)
    {
        std::string text = "%" + spec.flags;
        if (spec.hasWidth)
            text += std::to_string(spec.width);
        if (spec.hasPrecision)
            text += "." + std::to_string(spec.precision);
        if (withLength)
            text += lengthText(spec.length);
        text.push_back(conversion);
        return text;
    }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    template<typename T> void appendPrintf(std::string& out, const std::string& format, T value)
    {
        char small[128];
        int needed = std::snprintf(small, sizeof small, format.c_str(), value);
        if (needed < 0)
            return;
        if (static_cast<std::size_t>(needed) < sizeof small) {
            out.append(small, static_cast<std::size_t>(needed));
            return;
        }
        std::string big(static_cast<std::size_t>(needed) + 1, '\0');
        std::snprintf(big.data(), big.size(), format.c_str(), value);
        out.append(big.data(), static_cast<std::size_t>(needed));
    }
#pragma GCC diagnostic pop

    // Pads text to the width in UTF-16 units, as the platform measures strings.
    void appendPadded(std::string& out, std::string_view text, const Spec& spec)
    {
        std::size_t length = unicode::utf16Length(text);
        std::size_t width = spec.hasWidth ? static_cast<std::size_t>(spec.width) : 0;
        std::size_t padding = width > length ? width - length : 0;
        bool left = spec.flags.find('-') != std::string::npos;
        if (!left)
            out.append(padding, ' ');
        out.append(text);
        if (left)
            out.append(padding, ' ');
    }

    void appendSigned(std::string& out, const Spec& spec, char conversion, Arguments& args)
    {
        std::string format = directive(spec, conversion);
        switch (spec.length) {
        case Length::Long:
            appendPrintf(out, format, va_arg(args.list, long));
            break;
        case Length::LongLong:
            appendPrintf(out, format, va_arg(args.list, long long));
            break;
        case Length::Size:
            appendPrintf(out, format, va_arg(args.list, std::ptrdiff_t));
            break;
        case Length::IntMax:
            appendPrintf(out, format, va_arg(args.list, std::intmax_t));
            break;
        case Length::PtrDiff:
            appendPrintf(out, format, va_arg(args.list, std::ptrdiff_t));
            break;
        default:
            // hh and h arrive promoted to int; printf narrows them again.
            appendPrintf(out, format, va_arg(args.list, int));
            break;
        }
    }

    void appendUnsigned(std::string& out, const Spec& spec, char conversion, Arguments& args)
    {
        std::string format = directive(spec, conversion);
        switch (spec.length) {
        case Length::Long:
            appendPrintf(out, format, va_arg(args.list, unsigned long));
            break;
        case Length::LongLong:
            appendPrintf(out, format, va_arg(args.list, unsigned long long));
            break;
        case Length::Size:
            appendPrintf(out, format, va_arg(args.list, std::size_t));
            break;
        case Length::IntMax:
            appendPrintf(out, format, va_arg(args.list, std::uintmax_t));
            break;
        case Length::PtrDiff:
            appendPrintf(out, format, va_arg(args.list, std::size_t));
            break;
        default:
            appendPrintf(out, format, va_arg(args.list, unsigned int));
            break;
        }
    }

    void appendFloating(std::string& out, const Spec& spec, char conversion, Arguments& args)
    {
        if (spec.length == Length::LongDouble) {
            appendPrintf(out, directive(spec, conversion), va_arg(args.list, long double));
            return;
        }
        // %lf is %f: the l means nothing for floating conversions.
        appendPrintf(out, directive(spec, conversion, false), va_arg(args.list, double));
    }

    // Reads a decimal number of a width or precision; stops growing at a bound that printf can
    // still take, so that an absurd width cannot overflow.
    int readNumber(std::string_view format, std::size_t& i)
    {
        int value = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            int digit = format[i] - '0';
            value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
            ++i;
        }
        return value;
    }

    // The width: digits, or * for the next argument, where a negative one means a left-aligned
    // field of its magnitude.
    void readWidth(std::string_view format, std::size_t& i, Spec& spec, Arguments& args)
    {
        if (i < format.size() && format[i] == '*') {
            ++i;
            int width = va_arg(args.list, int);
            if (width < 0) {
                spec.flags.push_back('-');
                width = width == INT_MIN ? INT_MAX : -width;
            }
            spec.hasWidth = true;
            spec.width = width;
        } else if (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            spec.hasWidth = true;
            spec.width = readNumber(format, i);
        }
    }

    // The precision: a dot, then digits or * for the next argument.
    void readPrecision(std::string_view format, std::size_t& i, Spec& spec, Arguments& args)
    {
        if (i >= format.size() || format[i] != '.')
            return;
        ++i;
        spec.hasPrecision = true;
        if (i < format.size() && format[i] == '*') {
            ++i;
            int precision = va_arg(args.list, int);
            // A negative precision is taken as if it were omitted.
            if (precision < 0)
                spec.hasPrecision = false;
            else
                spec.precision = precision;
        } else {
            spec.precision = readNumber(format, i);
        }
    }

    // The length modifier, of one letter or a doubled h or l.
    void readLength(std::string_view format, std::size_t& i, Spec& spec)
    {
        if (i >= format.size())
            return;
        auto doubled = [&](Length single, Length twice) {
            spec.length = single;
            if (i + 1 < format.size() && format[i + 1] == format[i]) {
                spec.length = twice;
                ++i;
            }
        };
        switch (format[i]) {
        case 'h':
            doubled(Length::Short, Length::Char);
            break;
        case 'l':
            doubled(Length::Long, Length::LongLong);
            break;
        case 'q':
            spec.length = Length::LongLong;
            break;
        case 'z':
            spec.length = Length::Size;
            break;
        case 'j':
            spec.length = Length::IntMax;
            break;
        case 't':
            spec.length = Length::PtrDiff;
            break;
        case 'L':
            spec.length = Length::LongDouble;
            break;
        default:
            return;
        }
        ++i;
    }

    // Parses what follows a % up to the conversion character: flags, width, precision and
    // length, taking the arguments of any * from the list in order. Leaves i at the conversion
    // character, or at the end of the format when there is none.
    Spec parseSpec(std::string_view format, std::size_t& i, Arguments& args)
    {
        Spec spec;
        while (i < format.size() && std::string_view("-+ #0'").find(format[i]) != std::string_view::npos)
            spec.flags.push_back(format[i++]);
        readWidth(format, i, spec, args);
        readPrecision(format, i, spec, args);
        readLength(format, i, spec);
        return spec;
    }

    // Writes one conversion with its argument. The directive is the whole of it as written,
    // from the % to the conversion character, for what is left in the text as it stands.
    void appendConversion(std::string& out, std::string_view directiveText, char conversion, const Spec& spec, Arguments& args)
    {
        switch (conversion) {
        case '%':
            out.push_back('%');
            break;
        case '@': {
            auto* object = static_cast<Object*>(va_arg(args.list, void*));
            Ref<NSString> text = describe(object);
            appendPadded(out, text ? std::string_view(text->utf8()) : std::string_view("(null)"), spec);
            break;
        }
        case 'd':
        case 'i':
            appendSigned(out, spec, conversion, args);
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            appendUnsigned(out, spec, conversion, args);
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            appendFloating(out, spec, conversion, args);
            break;
        case 'c':
            if (spec.length == Length::Long) {
                std::string character;
                unicode::appendUTF8(character, static_cast<char32_t>(va_arg(args.list, std::wint_t)));
                appendPadded(out, character, spec);
            } else {
                appendPrintf(out, directive(spec, 'c', false), va_arg(args.list, int));
            }
            break;
        case 'C': {
            // A unichar, promoted to int through the variable arguments.
            std::string character;
            unicode::appendUTF8(character, static_cast<char32_t>(static_cast<char16_t>(va_arg(args.list, int))));
            appendPadded(out, character, spec);
            break;
        }
        case 's': {
            if (spec.length == Length::Long) {
                // Wide strings are not part of this platform's formats; leave the directive.
                out.append(directiveText);
                break;
            }
            const char* text = va_arg(args.list, const char*);
            appendPrintf(out, directive(spec, 's', false), text ? text : "(null)");
            break;
        }
        case 'p': {
            void* pointer = va_arg(args.list, void*);
            if (!pointer) {
                // The platform writes a null pointer as 0x0, where glibc writes (nil).
                appendPadded(out, "0x0", spec);
                break;
            }
            appendPrintf(out, directive(spec, 'p', false), pointer);
            break;
        }
        case 'n':
            (void)va_arg(args.list, void*);
            break;
        default:
            out.append(directiveText);
            break;
        }
    }

}

std::string formatString(std::string_view format, va_list arguments)
{
    Arguments args;
    va_copy(args.list, arguments);
    std::string out;
    out.reserve(format.size() + 16);

    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        std::size_t start = i++;
        if (i >= format.size()) {
            out.push_back('%');
            break;
        }
        Spec spec = parseSpec(format, i, args);
        if (i >= format.size()) {
            // A directive cut off by the end of the format stays as it was written.
            out.append(format.substr(start));
            break;
        }
        appendConversion(out, format.substr(start, i - start + 1), format[i], spec, args);
    }
    va_end(args.list);
    return out;
}

}
