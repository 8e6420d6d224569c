#pragma once

// Takes the lines of the run time's diagnostics while it lives (LineCapture.h):
//
//     support::DiagnosticCapture diagnostics;
//     msgSend<void>(object, NIM_SEL("unknown"));
//     EXPECT_THAT(diagnostics.lines, ElementsAre(HasSubstr("unrecognized selector")));

#include <runtime/Diagnostics.h>
#include <support/LineCapture.h>

namespace support {

using DiagnosticCapture = LineCapture<&rt::setDiagnosticHandler>;

}
