#pragma once

// Ref<T> is a nullable strong reference to a reference-counted Object: copying it retains,
// destroying it releases. NonnullRef<T> is the same for an object that is always there: it has
// no null state, so whoever holds one never tests it. A raw T* is borrowed and never owns.
//
//     Ref<NSString> name = NSString::stringWithUTF8String("Mail");
//     NSString* borrowed = name.get(); // valid while `name` lives
//     NonnullRef<UILabel> label = make<UILabel>();
//
// Neither becomes a T* on its own: a borrow is written .get(), in sight. So a pointer cannot be
// taken from a temporary by accident and outlive it:
//
//     NSString* name = NSString::stringWithUTF8String("Mail"); // does not compile
//
// Factories return Ref<T>, or NonnullRef<T> where they cannot fail; getters return borrowed
// pointers. A method that keeps its argument takes a Ref<T> by value, so the caller hands over
// a Ref as it is (moved in when it is a temporary) and a borrowed pointer is retained on the
// way in:
//
//     Ref<UIView> host = make<UIView>()->init();
//     Ref<UIView> card = make<UIView>()->init();
//     host->addSubview(card);
//
// adopt and leakRef are the two ends of one reference: adopt takes over a reference that is
// already counted (a fresh object starts with a count of one), leakRef hands the holder's
// reference to the caller, who must release it, and leaves a Ref empty.

#include <cstddef>
#include <type_traits>
#include <utility>

template<typename T> class NonnullRef;

template<typename T> class Ref {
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
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : Ref(static_cast<T*>(other.get()))
    {
    }
    template<typename U>
    requires std::is_convertible_v<U*, T*> Ref(Ref<U>&& other)
    noexcept
        : m_ptr(other.leakRef())
    {
    }
    template<typename U>
    requires std::is_convertible_v<U*, T*> Ref(const NonnullRef<U>& other)
        : Ref(static_cast<T*>(other.get()))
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

    // Identity, as the pointers compare.
    template<typename U> bool operator==(const Ref<U>& other) const { return m_ptr == other.get(); }
    template<typename U> bool operator==(const U* other) const { return m_ptr == other; }
    bool operator==(std::nullptr_t) const { return m_ptr == nullptr; }

    void swap(Ref& other) noexcept { std::swap(m_ptr, other.m_ptr); }

private:
    T* m_ptr { nullptr };
};

template<typename T> class NonnullRef {
public:
    NonnullRef(T& object)
        : m_ptr(&object)
    {
        m_ptr->retain();
    }
    // There is no move that would leave a null behind: moving copies.
    NonnullRef(const NonnullRef& other)
        : NonnullRef(*other.m_ptr)
    {
    }
    template<typename U>
    requires std::is_convertible_v<U*, T*> NonnullRef(const NonnullRef<U>& other)
        : NonnullRef(static_cast<T&>(*other.get()))
    {
    }
    ~NonnullRef() { m_ptr->release(); }

    NonnullRef& operator=(const NonnullRef& other)
    {
        NonnullRef copy(other);
        std::swap(m_ptr, copy.m_ptr);
        return *this;
    }

    // Takes over a reference that is already counted.
    static NonnullRef adopt(T& object) { return NonnullRef(object, Adopt {}); }

    // Hands the reference to the caller, who must release it, as Ref::leakRef does. A
    // NonnullRef cannot be left empty, so only one that is going away can hand its reference
    // over: a temporary, or one named with std::move. The count it answers with is the one it
    // held; it drops its own when it goes.
    [[nodiscard]] T* leakRef() &&
    {
        m_ptr->retain();
        return m_ptr;
    }

    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }

    template<typename U> bool operator==(const NonnullRef<U>& other) const { return m_ptr == other.get(); }
    template<typename U> bool operator==(const Ref<U>& other) const { return m_ptr == other.get(); }
    template<typename U> bool operator==(const U* other) const { return m_ptr == other; }

private:
    struct Adopt { };
    NonnullRef(T& object, Adopt)
        : m_ptr(&object)
    {
    }

    T* m_ptr;
};
