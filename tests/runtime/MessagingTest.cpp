/*
 * Checks how a message finds and runs its method: by selector name along the class chain, with the
 * call's C++ types turned into an encoding that must match the method's. Where a send or perform
 * is refused, the tests open a diagnostic capture first, then compare the one line it collected
 * and check that nothing ran. Other tests add methods to classes while the program runs, and there
 * a later step relies on what an earlier one added. The encodings quoted in the expected lines are
 * pinned down by the last test.
 */
#include "TestClasses.h"

#include <support/DiagnosticCapture.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using DiagnosticsCapture = support::DiagnosticCapture;

// A method implementation is named as a template argument of makeIMP and so cannot capture a local
// variable. This one reports through a file-wide counter, which a test must set to zero before it
// counts.
int g_calls = 0;

void countCall(id, SEL) { ++g_calls; }
// The two answers differ only so that the number received tells which implementation ran.
int answerSeven(id, SEL) { return 7; }
int answerEight(id, SEL) { return 8; }
Ref<Object> echoArgument(id, SEL, Object* argument) { return argument; }
Ref<Object> makeAnimal(id, SEL) { return make<Animal>(); }

TEST(Messaging, SendsToTheMostDerivedImplementation)
{
    Ref<Animal> animal = make<Animal>();
    Ref<Dog> dog = make<Dog>();
    EXPECT_EQ(msgSend<int>(animal, NIM_SEL("legs")), 4);
    EXPECT_EQ(msgSend<int>(dog, NIM_SEL("legs")), 3) << "Dog overrides legs";
    EXPECT_DOUBLE_EQ(msgSend<double>(dog, NIM_SEL("weight")), 10) << "Dog inherits weight";
    // The argument must be a double: 12.5 encodes as "d", as the method declares, while a plain 12
    // would encode as "i" and be refused.
    msgSend<void>(dog, NIM_SEL("setWeight:"), 12.5);
    EXPECT_DOUBLE_EQ(dog->weight(), 12.5);
    Pair p = msgSend<Pair>(dog, NIM_SEL("pair"));
    EXPECT_DOUBLE_EQ(p.a, 1.5);
    EXPECT_DOUBLE_EQ(p.b, 2.5);
    msgSend<void>(dog, NIM_SEL("setFriendAnimal:"), animal.get());
    // The Ref returned here is a temporary that dies with this statement. That leaves two owners
    // for the count below: the local animal and the dog's friend field.
    EXPECT_EQ(msgSend<Ref<Animal>>(dog, NIM_SEL("friendAnimal")).get(), animal.get());
    EXPECT_EQ(animal->refCount(), 2u) << "an object result is retained for the caller only while it holds it";
}

TEST(Messaging, NilReceiverAnswersZeroForEveryResultType)
{
    DiagnosticsCapture capture;
    Animal* nobody = nullptr;
    msgSend<void>(nobody, NIM_SEL("setWeight:"), 3.0);
    // A real Animal would answer 4 legs, hungry, weight 10 and the pair 1.5 and 2.5, so the zeros
    // here and below show that no method body ran.
    EXPECT_EQ(msgSend<int>(nobody, NIM_SEL("legs")), 0);
    EXPECT_EQ(msgSend<bool>(nobody, NIM_SEL("isHungry")), false);
    EXPECT_EQ(msgSend<double>(nobody, NIM_SEL("weight")), 0.0);
    EXPECT_EQ(msgSend<Ref<Animal>>(nobody, NIM_SEL("friendAnimal")).get(), nullptr);
    Pair p = msgSend<Pair>(nobody, NIM_SEL("pair"));
    EXPECT_EQ(p.a, 0.0);
    EXPECT_EQ(p.b, 0.0);
    // With no receiver there is no class to search, so even a selector that the test classes lack
    // gives zero and no diagnostic.
    EXPECT_EQ(msgSend<int>(nullptr, NIM_SEL("anything")), 0);
    EXPECT_TRUE(capture.lines.empty()) << "messaging nil is not an error";
}

TEST(Messaging, RefusesMismatchedAndUnknownCallsInOneLine)
{
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* line;
    };
    Ref<Dog> dog = make<Dog>();
    // The lambdas hold the dog by reference and run only in the loop below. The expected lines
    // start the method name with "-" for an instance and with "+" when the receiver is the class
    // itself, as in the last case.
    std::vector<Case> cases = {
        { "result type differs", [&] { msgSend<double>(dog, NIM_SEL("legs")); },
            "msgSend: -[Dog legs] called as \"d@:\" but the method is \"i@:\"" },
        { "argument type differs (int for double)", [&] { msgSend<void>(dog, NIM_SEL("setWeight:"), 3); },
            "msgSend: -[Dog setWeight:] called as \"v@:i\" but the method is \"v@:d\"" },
        { "missing argument", [&] { msgSend<void>(dog, NIM_SEL("setWeight:")); },
            "msgSend: -[Dog setWeight:] called as \"v@:\" but the method is \"v@:d\"" },
        { "unknown selector", [&] { msgSend<void>(dog, NIM_SEL("bark")); },
            "msgSend: unrecognized selector -[Dog bark] (called as \"v@:\")" },
        { "unknown class method", [&] { msgSend<Ref<Object>>(Dog::staticClass(), NIM_SEL("kennel")); },
            "msgSend: unrecognized selector +[Dog kennel] (called as \"@@:\")" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case keeps the count at one line; a shared one would still hold
        // the lines of earlier cases.
        DiagnosticsCapture capture;
        // The dog starts at weight 10. Had the call with the int 3 gone through, the weight would
        // have changed, and the comparison after the call would show it.
        double before = dog->weight();
        c.call();
        // This must stop the test when it fails, because the next line reads element 0.
        ASSERT_EQ(capture.lines.size(), 1u);
        EXPECT_EQ(capture.lines[0], c.line);
        EXPECT_EQ(dog->weight(), before) << "a refused call runs nothing";
    }
}

TEST(Messaging, RefusesABlockWhoseArgumentTypesDifferThoughItsEncodingMatches)
{
    Ref<Dog> dog = make<Dog>();
    Ref<Animal> other = make<Animal>();
    dog->setFriendAnimal(other);
    Animal* seen = nullptr;
    msgSend<void>(dog, NIM_SEL("visitFriend:"), std::function<void(Animal*)>([&](Animal* a) { seen = a; }));
    EXPECT_EQ(seen, other.get()) << "the block of the method's own type is called";

    // Opened after the accepted call, so the single line expected can only come from the refused
    // one. Refusal matters because visitFriend: would otherwise call an std::function through a
    // reference to a different std::function type, which C++ leaves undefined.
    DiagnosticsCapture capture;
    bool called = false;
    // Both blocks are "@?<v@?@>"; only the C++ class of the argument differs.
    msgSend<void>(dog, NIM_SEL("visitFriend:"), std::function<void(Object*)>([&](Object*) { called = true; }));
    EXPECT_FALSE(called);
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0],
        "msgSend: -[Dog visitFriend:] called as \"v@:@?<v@?@>\" with a block whose C++ argument types differ from the method's");
}

TEST(Messaging, ChecksTheClassOfAnObjectResult)
{
    DiagnosticsCapture capture;
    Ref<Dog> dog = make<Dog>();
    dog->setFriendAnimal(make<Animal>());
    // Ref<Dog> and Ref<Animal> both encode as "@", so the encodings match and the method runs. The
    // mismatch shows only in the class of the object that comes back, and the caller then gets
    // null instead of a wrongly typed pointer.
    EXPECT_EQ(msgSend<Ref<Dog>>(dog, NIM_SEL("friendAnimal")).get(), nullptr);
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0], "msgSend: -[Dog friendAnimal] returned a Animal where a Dog was expected");
}

TEST(AddMethod, AddsOnlyWhereTheClassDoesNotDefineTheSelectorItself)
{
    Class base = objc_allocateClassPair(Animal::staticClass(), "AddBase", 0);
    objc_registerClassPair(base);
    Class sub = objc_allocateClassPair(base, "AddSub", 0);
    objc_registerClassPair(sub);
    // Both instances exist before any method is added, so the first case also shows that a method
    // added later reaches objects already made.
    Ref<Object> baseObject = base->createInstance();
    Ref<Object> subObject = sub->createInstance();
    ASSERT_TRUE(baseObject && subObject);

    struct Case {
        const char* rule;
        Class cls;
        const char* sel;
        IMP imp;
        bool added;
        int baseAnswer; // what "answer" gives afterwards on each instance (0: does not respond)
        int subAnswer;
    };
    // The order matters, since each row starts from the classes as the rows above left them. Base
    // gets 7 and refuses 8; sub first inherits 7, then takes 8 as its own and refuses 7. The null
    // class changes neither answer.
    Case cases[] = {
        { "a new selector is added", base, "answer", rt::makeIMP<&answerSeven>(), true, 7, 7 },
        { "a second add on the same class leaves the first in place", base, "answer", rt::makeIMP<&answerEight>(), false, 7, 7 },
        { "an inherited selector can be overridden in the subclass", sub, "answer", rt::makeIMP<&answerEight>(), true, 7, 8 },
        { "the override is now the subclass's own", sub, "answer", rt::makeIMP<&answerSeven>(), false, 7, 8 },
        { "a null class adds nothing", nullptr, "answer", rt::makeIMP<&answerSeven>(), false, 7, 8 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(class_addMethod(c.cls, sel_registerName(c.sel), c.imp, "i@:"), c.added);
        EXPECT_EQ(msgSend<int>(baseObject, NIM_SEL("answer")), c.baseAnswer);
        EXPECT_EQ(msgSend<int>(subObject, NIM_SEL("answer")), c.subAnswer);
    }
    EXPECT_TRUE(subObject->respondsToSelector(NIM_SEL("answer")));
    // The method was added to a subclass of Animal, and a superclass must not gain it.
    EXPECT_FALSE(make<Animal>()->respondsToSelector(NIM_SEL("answer")));
    EXPECT_TRUE(subObject->isKindOfClass(Animal::staticClass()));
}

TEST(AddMethod, ClassMethodsLiveOnTheMetaclass)
{
    Class cls = Dog::staticClass();
    // The receiver of a class method is the class, so its methods are looked up in the class of
    // the class. Nothing here takes the method away again, so Dog keeps it after this test.
    EXPECT_TRUE(class_addMethod(object_getClass(cls), NIM_SEL("makeAnimal"), rt::makeIMP<&makeAnimal>(), "@@:"));
    Ref<Animal> made = msgSend<Ref<Animal>>(cls, NIM_SEL("makeAnimal"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->refCount(), 1u) << "the new object's only owner is the caller";
    EXPECT_FALSE(make<Dog>()->respondsToSelector(NIM_SEL("makeAnimal"))) << "instances do not answer class methods";
    EXPECT_NE(class_getClassMethod(cls, NIM_SEL("makeAnimal")), nullptr);
}

TEST(PerformSelector, CallsMethodsOfNoOrOneObjectArgument)
{
    Class cls = objc_allocateClassPair(Animal::staticClass(), "Performer", 0);
    objc_registerClassPair(cls);
    class_addMethod(cls, NIM_SEL("count"), rt::makeIMP<&countCall>(), "v@:");
    class_addMethod(cls, NIM_SEL("echo:"), rt::makeIMP<&echoArgument>(), "@@:@");
    Ref<Object> object = cls->createInstance();

    g_calls = 0;
    EXPECT_EQ(performSelector(object.get(), NIM_SEL("count")).get(), nullptr) << "a method of no result answers null";
    EXPECT_EQ(g_calls, 1);
    Ref<Animal> argument = make<Animal>();
    EXPECT_EQ(performSelector(object.get(), NIM_SEL("echo:"), argument.get()).get(), argument.get());
    // A null receiver must not reach the method, so the counter checked next still stands at 1.
    EXPECT_EQ(performSelector(nullptr, NIM_SEL("count")).get(), nullptr);
    EXPECT_EQ(g_calls, 1);

    DiagnosticsCapture capture;
    // performSelector asks for an object result, "@@:", while the inherited legs is "i@:". The
    // mismatch is refused rather than an int being read as a pointer.
    EXPECT_EQ(performSelector(object.get(), NIM_SEL("legs")).get(), nullptr) << "an int result cannot be performed";
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0], "msgSend: -[Performer legs] called as \"@@:\" but the method is \"i@:\"");
}

// A method that keeps its argument takes Ref<T> by value; to the runtime it is the same method
// of one object argument, so the encoding, messaging and a borrowed pointer all work as before,
// and a temporary is moved in rather than counted twice.
TEST(Messaging, AMethodThatKeepsItsArgumentTakesARefAndStaysAnObjectArgument)
{
    EXPECT_STREQ(rt::encodingOf<&Animal::setFriendAnimal>(), "v@:@");
    Ref<Animal> animal = make<Animal>();
    Ref<Animal> kept = make<Dog>();
    // After this send the count is 2: one reference in the local kept, one in the animal's friend
    // field.
    msgSend<void>(animal, NIM_SEL("setFriendAnimal:"), kept.get());
    EXPECT_EQ(animal->friendAnimal().get(), kept.get());
    EXPECT_EQ(kept->refCount(), 2u) << "the borrowed pointer is retained once by the method that keeps it";

    animal->setFriendAnimal(make<Dog>());
    // friendAnimal() returns a temporary Ref that adds one to the count until the end of this
    // statement. Taking the raw pointer here and reading the count on the next line leaves only
    // the friend field's reference.
    Animal* handedOver = animal->friendAnimal().get();
    EXPECT_EQ(handedOver->refCount(), 1u) << "a temporary moves in: the keeper holds the only reference";
    EXPECT_EQ(kept->refCount(), 1u) << "the friend it replaced is released";
}

TEST(Encoding, IsDerivedFromCxxTypes)
{
    EXPECT_EQ((rt::methodEncoding<void>().view()), "v@:");
    // The extra parentheses are needed because the preprocessor would split the macro's arguments
    // at the comma between the template arguments.
    EXPECT_EQ((rt::methodEncoding<void, Object*>().view()), "v@:@");
    EXPECT_EQ((rt::methodEncoding<Ref<Object>>().view()), "@@:");
    EXPECT_EQ((rt::methodEncoding<Ref<Animal>, Dog*>().view()), "@@:@");
    // Reads as result "B", receiver "@", selector ":", then the arguments in order: "Q", "d", ":"
    // for a SEL and "#" for a Class.
    EXPECT_EQ((rt::methodEncoding<bool, unsigned long, double, SEL, Class>().view()), "B@:Qd:#");
    EXPECT_EQ((rt::methodEncoding<void, bool*, Pair>().view()), "v@:^B{Pair=dd}");
    EXPECT_EQ((rt::methodEncoding<void, std::function<void(bool)>>().view()), "v@:@?<v@?B>");
    // The numbers are the frame size, 24, and the offsets 0, 8 and 16. Without them both strings
    // read "v@:@".
    EXPECT_TRUE(rt::encodingsMatch("v@:@", "v24@0:8@16")) << "offsets in a declared encoding do not count";
    EXPECT_FALSE(rt::encodingsMatch("v@:@", "v@:"));
}

}
