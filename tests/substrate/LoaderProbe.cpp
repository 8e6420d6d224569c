// A tiny loadable library for the loader's tests: it only says that it was loaded.
extern "C" __attribute__((visibility("default"))) int loaderProbeAnswer();
extern "C" int loaderProbeAnswer() { return 42; }
