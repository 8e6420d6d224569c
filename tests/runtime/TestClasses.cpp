/*
 * Registers Animal and Dog with the runtime, each once, on the first call of its staticClass.
 */
#include "TestClasses.h"

Class Animal::staticClass()
{
    // The strings are the selectors that tests send; a method taking an argument ends its selector
    // in a colon.
    static Class cls = rt::ClassBuilder<Animal>("Animal", Object::staticClass())
                           .method<&Animal::legs>("legs")
                           .method<&Animal::weight>("weight")
                           .method<&Animal::setWeight>("setWeight:")
                           .method<&Animal::isHungry>("isHungry")
                           .method<&Animal::pair>("pair")
                           .method<&Animal::friendAnimal>("friendAnimal")
                           .method<&Animal::setFriendAnimal>("setFriendAnimal:")
                           .method<&Animal::visitFriend>("visitFriend:")
                           .build();
    return cls;
}

Class Dog::staticClass()
{
    // Asking for Animal's class here registers the superclass first. Only legs is listed, so other
    // selectors are found on Animal.
    static Class cls = rt::ClassBuilder<Dog>("Dog", Animal::staticClass()).method<&Dog::legs>("legs").build();
    return cls;
}
