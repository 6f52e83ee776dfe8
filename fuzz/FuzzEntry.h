#pragma once
// The entry point of a fuzz target fuzz/<name>.cpp, declared with
// PLC_FUZZ_TARGET(name). In the libFuzzer build it is LLVMFuzzerTestOneInput;
// in the test build (PLC_FUZZ_REPLAY) it is registered under its name, so that
// one test replays every file of fuzz/corpus/<name>/ through it. A target
// checks its own promises and calls abort() when one is broken.
//
// Fuzz sources are compiled by clang without the GBK execution charset: keep
// them ASCII and write other bytes as escapes.

#include <cstddef>
#include <cstdint>

#ifdef PLC_FUZZ_REPLAY

#include <map>
#include <string>

namespace plc::fuzz {

using Entry = int (*)(const uint8_t* data, size_t size);

inline std::map<std::string, Entry>& Targets() {
    static std::map<std::string, Entry> targets;
    return targets;
}

struct Registrar {
    Registrar(const char* name, Entry entry) { Targets()[name] = entry; }
};

}  // namespace plc::fuzz

#define PLC_FUZZ_TARGET(name)                                                     \
    static int FuzzOne_##name(const uint8_t* data, size_t size);                  \
    static const ::plc::fuzz::Registrar fuzzRegistrar_##name(#name, &FuzzOne_##name); \
    static int FuzzOne_##name(const uint8_t* data, size_t size)

#else

#define PLC_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)

#endif
