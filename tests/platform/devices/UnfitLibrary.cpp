// A shared library that takes the name of a library a module needs but has none of its calls
// (the tests of the calls without their module).
extern "C" __attribute__((visibility("default"))) int lanxu_unfit_library() {
    return 0;
}
