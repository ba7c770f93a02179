// A shared library that takes the name of a library the codecs module needs but has none of
// its calls (MissingCodecsModuleTest).
extern "C" __attribute__((visibility("default"))) int lanxu_unfit_library() {
    return 0;
}
