/*
 * Checks the lifetime and identity rules that runtime objects keep. The reference tests follow the
 * count through copies, moves, leaks and adoption, and the weak reference tests look at what is
 * left once the last strong reference goes. Two small Animal subclasses record what they see in
 * their own constructor or destructor, where a test could not look from outside. The rest checks
 * class membership and that selectors and classes are found by name.
 */
#include "TestClasses.h"

#include <gtest/gtest.h>

namespace {

TEST(Ref, CountsStrongReferences)
{
    Ref<Animal> a = make<Animal>();
    EXPECT_EQ(a->refCount(), 1u) << "a fresh object is owned by the Ref that made it";
    {
        Ref<Animal> b = a;
        EXPECT_EQ(a->refCount(), 2u) << "copying retains";
        // The move empties b and gives its reference to c, so the count stays at 2 and falls to 1
        // when c goes at the end of the block.
        Ref<Animal> c = std::move(b);
        EXPECT_EQ(a->refCount(), 2u) << "moving hands the reference over";
        EXPECT_FALSE(b);
    }
    EXPECT_EQ(a->refCount(), 1u) << "destroying releases";
    Ref<Object> upcast = a;
    EXPECT_EQ(upcast.get(), static_cast<Object*>(a.get()));
}

// leakRef has one contract on both kinds of reference: the caller gets the holder's reference
// and must release it; the count does not change on the way.
TEST(Ref, LeakRefHandsTheHoldersReferenceToTheCaller)
{
    // The count runs 1 for owner, 2 after the manual retain, 3 with held, and still 3 after the
    // leak and the adoption. The NonnullRef makes it 4 and the release 3. Clearing adopted and
    // owner leaves 1, which is the manual retain.
    Ref<Animal> owner = make<Animal>();
    Animal* animal = owner.get();
    animal->retain(); // keeps it readable after the last Ref goes

    Ref<Animal> held = owner;
    Animal* leaked = held.leakRef();
    EXPECT_EQ(leaked, animal);
    EXPECT_FALSE(held) << "a Ref that hands its reference over is left empty";
    EXPECT_EQ(animal->refCount(), 3u) << "the caller holds the reference the Ref held";
    Ref<Animal> adopted = Ref<Animal>::adopt(leaked);
    EXPECT_EQ(animal->refCount(), 3u) << "adopt takes the leaked reference back without adding one";

    Animal* fromNonnull = NonnullRef<Animal>(*animal).leakRef();
    EXPECT_EQ(fromNonnull, animal);
    EXPECT_EQ(animal->refCount(), 4u) << "a NonnullRef going away leaves its reference with the caller";
    fromNonnull->release();

    adopted = nullptr;
    owner = nullptr;
    EXPECT_EQ(animal->refCount(), 1u);
    // Balances the manual retain and destroys the object, so animal must not be used after it.
    animal->release();
}

// A NonnullRef cannot be left empty, so one that stays cannot hand its reference over.
template<typename Holder>
concept CanLeak = requires(Holder holder)
{
    // The named parameter is an lvalue whatever its type. Forwarding restores the category given
    // by Holder, without which the && case would be tested as an lvalue.
    std::forward<Holder>(holder).leakRef();
};
static_assert(!CanLeak<NonnullRef<Animal>&>);
static_assert(CanLeak<NonnullRef<Animal>&&>);
static_assert(CanLeak<Ref<Animal>&>);

class SelfAware : public Animal {
public:
    static Class staticClass()
    {
        // The static is built once, on the first call, and asking Animal for its class in the
        // argument makes sure the superclass exists first. No method is registered, so legs is
        // found in Animal and answers 4.
        static Class cls = rt::ClassBuilder<SelfAware>("SelfAware", Animal::staticClass()).build();
        return cls;
    }
    SelfAware()
        : seenInConstructor(isa())
        , legsInConstructor(msgSend<int>(this, NIM_SEL("legs")))
    {
    }
    Class seenInConstructor;
    int legsInConstructor;
};

TEST(Object, KnowsItsRuntimeClassAlreadyInItsConstructor)
{
    Ref<SelfAware> object = make<SelfAware>();
    EXPECT_EQ(object->seenInConstructor, SelfAware::staticClass());
    EXPECT_EQ(object->legsInConstructor, 4) << "a constructor may send messages to itself";
}

TEST(Object, KindAndMemberOfClass)
{
    Ref<Dog> dog = make<Dog>();
    EXPECT_EQ(dog->isa(), Dog::staticClass());
    EXPECT_TRUE(dog->isKindOfClass(Animal::staticClass()));
    EXPECT_TRUE(dog->isKindOfClass(Object::staticClass()));
    EXPECT_FALSE(make<Animal>()->isKindOfClass(Dog::staticClass()));
    // A null class matches nothing, not even at the end of the superclass chain.
    EXPECT_FALSE(dog->isKindOfClass(nullptr));
    EXPECT_TRUE(dog->isMemberOfClass(Dog::staticClass()));
    EXPECT_FALSE(dog->isMemberOfClass(Animal::staticClass()));
}

// A dying object whose destructor looks at a weak reference to itself.
class Watched : public Animal {
public:
    static Class staticClass()
    {
        static Class cls = rt::ClassBuilder<Watched>("Watched", Animal::staticClass()).build();
        return cls;
    }
    // Reads through observer without a null check, so a test must set it before the object dies.
    ~Watched() override { sawNullInDestructor = (observer->get() == nullptr); }
    WeakRef<Watched>* observer { nullptr };
    // Static because it is read after the object is gone. It starts false, so a destructor that
    // never runs fails the test too.
    static inline bool sawNullInDestructor = false;
};

TEST(WeakRef, ReadsNullBeforeTheDyingObjectsTeardownRuns)
{
    // Declared outside the block because the dying object's destructor still reads it through
    // observer.
    WeakRef<Watched> weak;
    {
        Ref<Watched> strong = make<Watched>();
        weak = strong.get();
        strong->observer = &weak;
        EXPECT_EQ(weak.get(), strong.get()) << "a weak reference reads its object while it lives";
        // The copy is destroyed before strong, and strong() only returns a temporary, so strong is
        // the last owner when the block ends.
        WeakRef<Watched> copy = weak;
        EXPECT_EQ(copy.strong().get(), strong.get());
    }
    EXPECT_TRUE(Watched::sawNullInDestructor) << "the destructor must already see the weak reference null";
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_FALSE(weak.strong());
}

TEST(WeakRef, DoesNotKeepItsObjectAlive)
{
    Ref<Animal> a = make<Animal>();
    WeakRef<Animal> w = a;
    EXPECT_EQ(a->refCount(), 1u);
    a = nullptr;
    EXPECT_EQ(w.get(), nullptr);
}

TEST(Selector, IsInterned)
{
    // The second name is put together at run time, so equal selectors cannot come from the
    // compiler merging two identical literals.
    EXPECT_EQ(sel_registerName("legs"), sel_registerName(std::string("le").append("gs").c_str()));
    EXPECT_NE(sel_registerName("legs"), sel_registerName("legs:"));
    EXPECT_EQ(NIM_SEL("legs"), sel_registerName("legs"));
    EXPECT_STREQ(sel_getName(NIM_SEL("setWeight:")), "setWeight:");
    EXPECT_EQ(sel_registerName(nullptr), nullptr);
}

TEST(Class, IsFoundByNameWithItsSuperclassAndMetaclass)
{
    Class dog = Dog::staticClass();
    EXPECT_EQ(objc_getClass("Dog"), dog);
    EXPECT_EQ(objc_getClass("NoSuchClass"), nullptr);
    EXPECT_EQ(objc_getClass(nullptr), nullptr);
    EXPECT_EQ(class_getSuperclass(dog), Animal::staticClass());
    EXPECT_TRUE(class_isMetaClass(object_getClass(dog))) << "a class's class is its metaclass";
    EXPECT_EQ(class_getSuperclass(object_getClass(dog)), object_getClass(Animal::staticClass()))
        << "metaclasses inherit along the same line";
    EXPECT_STREQ(class_getName(dog), "Dog");
}

}
