#pragma once

// The dump event's fields: SpringBoard's state and the extension's, as they stand (model
// values, not what an animation is drawing). The extension's side is read through the names
// it exports and, for its views, through the run time by selector, asking only what the
// objects answer; so a dump works with the real extension, with a smaller one, and with none,
// where the extension's fields read null.

#include "ExtensionSymbols.h"
#include "RecordNumbers.h"

#include <nlohmann/json.hpp>
#include <string>

namespace sbsim {

// Every field of a dump event after "t" and "event", in the format's order.
nlohmann::ordered_json dumpFields(const std::string& label, const ExtensionSymbols&, const RecordNumbers&);

}
