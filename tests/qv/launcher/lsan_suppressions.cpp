// fontconfig loses a few blocks while it parses its configuration files; that is
// its own, once per process, and not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
