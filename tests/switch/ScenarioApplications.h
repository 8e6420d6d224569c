#pragma once

// The bundle identifiers of the applications the scenarios of this folder install, for the
// tests that name them on their own; texts that hold one (a remote-log line, a trace outline)
// are written out whole, as they are read.

namespace switchtests {

constexpr const char* mail = "com.example.mail";
constexpr const char* notes = "com.example.notes";
constexpr const char* maps = "com.example.maps";
constexpr const char* photos = "com.example.photos";

}
