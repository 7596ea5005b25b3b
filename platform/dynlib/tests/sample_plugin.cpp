// A tiny plug-in library for the loader tests.

namespace {
int loads = 0;
struct CountLoad {
  CountLoad() { ++loads; }
} count_load;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) int sample_add(int a, int b) { return a + b; }
__attribute__((visibility("default"))) int sample_loads() { return loads; }
}
