#pragma once

// Where the run time reports what it refuses to do: one line per refusal. By default the line
// goes to standard error; a test or a host program may take the lines instead.

#include <functional>
#include <string_view>

namespace rt {

using DiagnosticHandler = std::function<void(std::string_view line)>;

// Installs a handler and returns the previous one; an empty handler restores standard error.
DiagnosticHandler setDiagnosticHandler(DiagnosticHandler);
void reportDiagnostic(std::string_view line);

// Everything runs on one thread. Debug builds check it at the points that matter.
void assertMainThread();

}
