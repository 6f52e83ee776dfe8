// Loaded by the shared-library tests.
extern "C" int PlcTestAnswer() { return 42; }
