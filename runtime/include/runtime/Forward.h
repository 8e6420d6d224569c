#pragma once

// The handful of names every layer uses to talk about objects, classes and messages, spelled
// as the platform spells them.

class Object;
class objc_class;
struct objc_selector;
struct objc_method;

using id = Object*;
using Class = objc_class*;
using SEL = const objc_selector*;
using Method = objc_method*;

// An erased implementation. The real signature is R(*)(id, SEL, Args...); the method's type
// encoding says which, and msgSend checks it before calling through.
using IMP = void (*)();
