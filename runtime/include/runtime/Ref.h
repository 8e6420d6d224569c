#pragma once

// Ref<T> is a nullable strong reference to a reference-counted Object: copying it retains,
// destroying it releases. A raw T* is borrowed and never owns.
//
//     Ref<NSString> name = NSString::stringWithUTF8String("Mail");
//     NSString* borrowed = name.get(); // valid while `name` lives
//
// Factories return Ref<T>; getters return borrowed pointers. Ref::adopt takes over a reference
// that is already counted (a fresh object starts with a count of one).

#include <cstddef>
#include <type_traits>
#include <utility>

template<typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) { }
    Ref(T* ptr)
        : m_ptr(ptr)
    {
        if (m_ptr)
            m_ptr->retain();
    }
    Ref(const Ref& other)
        : Ref(other.m_ptr)
    {
    }
    Ref(Ref&& other) noexcept
        : m_ptr(std::exchange(other.m_ptr, nullptr))
    {
    }
    template<typename U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other)
        : Ref(static_cast<T*>(other.get()))
    {
    }
    template<typename U>
        requires std::is_convertible_v<U*, T*>
    Ref(Ref<U>&& other) noexcept
        : m_ptr(other.leakRef())
    {
    }
    ~Ref()
    {
        if (m_ptr)
            m_ptr->release();
    }

    Ref& operator=(const Ref& other)
    {
        Ref copy(other);
        swap(copy);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept
    {
        Ref moved(std::move(other));
        swap(moved);
        return *this;
    }
    Ref& operator=(T* ptr)
    {
        Ref copy(ptr);
        swap(copy);
        return *this;
    }
    Ref& operator=(std::nullptr_t)
    {
        Ref empty;
        swap(empty);
        return *this;
    }

    static Ref adopt(T* ptr)
    {
        Ref ref;
        ref.m_ptr = ptr;
        return ref;
    }

    // Hands the reference to the caller, who must release it.
    [[nodiscard]] T* leakRef() { return std::exchange(m_ptr, nullptr); }

    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    operator T*() const { return m_ptr; }

    void swap(Ref& other) noexcept { std::swap(m_ptr, other.m_ptr); }

private:
    T* m_ptr { nullptr };
};
