#pragma once

// What the pictures are made of: a colourful backdrop for the blur to work on, and records
// with pictures of their own (an icon that is a rounded square of colour with a letter, and a
// snapshot that looks like an application's screen).

#include <foundation/NSArray.h>
#include <uikit/UIView.h>

#include <UI/ApplicationLayoutStruct/NimbrelApplicationLayoutStruct.h>

namespace pictures {

// A view of the size: a diagonal wallpaper-like gradient with a few coloured shapes on it.
Ref<UIView> makeBackdrop(CGSize);

// The record of one made-up application; the index picks its colour, name and letter.
Ref<NimbrelApplicationLayoutStruct> makeRecord(int index);
Ref<NSArray> makeRecords(int count);

}
