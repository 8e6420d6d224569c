#pragma once

// The pixel loops that touch whole screens (the blur's stretch, groups painted at an alpha) have
// code written for 256-bit vector units beside their portable code, and take it where the
// processor has such units. Both give the same pixels; the switch below lets tests check the
// portable code on machines that would otherwise never run it.

namespace quartz::render {

// Turns the wide code off and on again; answers whether the processor has it at all.
bool setWideVectorCodeEnabled(bool);

// Whether the wide code is to run: the processor has it and it is not turned off.
bool wideVectorCodeInUse();

}
