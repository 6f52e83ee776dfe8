// Qt's font database keeps fontconfig's caches until the process ends (the
// tests' QApplication is never destroyed); they are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
