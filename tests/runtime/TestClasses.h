#pragma once

// A small class hierarchy for the runtime's own tests: Animal, and Dog, which overrides one of
// Animal's methods and inherits the others.

#include <runtime/Runtime.h>

#include <functional>
#include <string>

struct Pair {
    double a;
    double b;
};

template<> struct rt::Encoding<Pair> {
    static constexpr EncodingString value { "{Pair=dd}" };
};

class Animal : public Object {
public:
    static Class staticClass();

    std::string sound() const { return "..."; }
    int legs() const { return 4; }
    double weight() const { return m_weight; }
    void setWeight(double weight) { m_weight = weight; }
    bool isHungry() const { return true; }
    Pair pair() const { return { 1.5, 2.5 }; }
    Ref<Animal> friendAnimal() const { return m_friend; }
    // Keeps its argument, so it takes a Ref, as every such method does.
    void setFriendAnimal(Ref<Animal> other) { m_friend = std::move(other); }
    void visitFriend(const std::function<void(Animal*)>& visitor) const { visitor(m_friend.get()); }
    std::string m_log;

private:
    double m_weight { 10 };
    Ref<Animal> m_friend;
};

class Dog : public Animal {
public:
    static Class staticClass();
    int legs() const { return 3; }
};
