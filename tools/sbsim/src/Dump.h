#pragma once

// The dump event's fields: SpringBoard's state and the extension's, as they stand (model
// values, not what an animation is drawing). The extension's side is read through the names
// it exports and, for its views, through the run time by selector, asking only what the
// objects answer; so a dump works with the real extension, with a smaller one, and with none,
// where the extension's fields read null.
//
// Two kinds of field go beyond the model: "drawn" under router, card and blur is what their
// layers draw at that moment (alpha, and the router's scale), and with the screen reader on,
// "accessibility" lists what it reads of the overlay (docs/accessibility.md).

#include "ExtensionSymbols.h"
#include "RecordNumbers.h"

#include <nlohmann/json.hpp>
#include <string>

namespace sbsim {

// Every field of a dump event after "t" and "event", in the format's order.
nlohmann::ordered_json dumpFields(const std::string& label, const ExtensionSymbols&, const RecordNumbers&);

}
