// A module whose entry hands out nothing: copied in place of the web engine's module, it makes
// the loader's answer for that module "none" without looking further.
#include "ProgramModule.h"

LANXU_MODULE_ENTRY {
    return nullptr;
}
