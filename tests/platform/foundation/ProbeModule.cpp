// A module for ProgramModuleTest: its entry hands out one object whose address tells whether the
// module was opened once.
#include "ProgramModule.h"

namespace {
struct Probe {
    int answer = 42;
};
} // namespace

LANXU_MODULE_ENTRY {
    static Probe probe;
    return &probe;
}
