#pragma once

// What this build of sbsim is: its version, the commit it was built from and its build type.
// The definitions are written at build time (BuildInfo.cmake), so a new commit is named without
// configuring again.

namespace sbsim {

extern const char* const buildVersion;
// The commit's short hash, "+ changes" when the tree had changes of its own, "unknown" outside
// a repository.
extern const char* const buildCommit;
extern const char* const buildType;

}
