/*
 * Turns application entries into one JSON array in the order given; object keys keep the order
 * they are written in, and only dark entries get an appearance.
 */
#include "DemoApplications.h"

#include <nlohmann/json.hpp>

namespace sbsim {

std::string scenarioApplications(std::span<const ApplicationEntry> entries)
{
    nlohmann::ordered_json apps = nlohmann::ordered_json::array();
    for (const ApplicationEntry& entry : entries) {
        nlohmann::ordered_json app { { "bundleID", entry.bundleID }, { "name", entry.name }, { "color", entry.color } };
        if (entry.dark)
            app["appearance"] = "dark";
        apps.push_back(std::move(app));
    }
    return apps.dump();
}

}
