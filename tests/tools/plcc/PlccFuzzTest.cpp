// plcc over damaged and random sources: it ends by itself, with 0 or 1,
// and no sanitizer report, whatever it is given.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PlccTestSupport.h"

namespace plc {
namespace {

namespace fs = std::filesystem;

// Feeds plcc damaged copies of the example sources and the system library, one process for each
// run, and accepts only a normal end with status 0 or 1 and no sanitizer report. Damage alters an
// existing text and Soup builds one from kPieces; both draw from the one Random object of the
// test. Its seed is fixed, so a failing run number gets the same input again as long as the
// originals and the order of the draws stay the same.
class Random {
public:
    // The seed must not be 0: shifting and combining zero gives zero again, so Next would answer 0
    // forever. From seed 1 the first number is 270369.
    explicit Random(uint32_t seed) : m_state(seed) {}
    uint32_t Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // Answers 0 to n - 1, and 0 for n = 0, where the remainder would divide by zero.
    size_t Below(size_t n) { return n ? Next() % n : 0; }

private:
    uint32_t m_state;
};

// Pieces that make damage look like source text.
const std::string kPieces[] = {
    "END_VAR", "VAR", "VAR_INPUT", "END_FUNCTION", "END_FUNCTION_BLOCK", "END_PROGRAM", "FUNCTION ", "TYPE",
    "END_TYPE", "STRUCT", "END_STRUCT", "ARRAY[", "..", "] OF ", "IF ", " THEN ", "ELSE", "END_IF", "CASE ",
    " OF ", "END_CASE", "FOR ", ":= ", " TO ", " DO ", "END_FOR", "WHILE ", "END_WHILE", "REPEAT", "UNTIL ",
    "END_REPEAT", "(*", "*)", "'", "16#FFFFFFFF", "2#", "T#1h2m", "D#2024-02-30", "1.5E400", "99999999999999999999999",
    "@EBP,1,1,2,3\t", "@", "LD ", "ST ", "JMP ", "RET", "CAL ", "L1:", ";", ":", ",", "(", ")", "[", "]", ".",
    "\x7f", std::string(1, '\0'), "\xB1\xE0", "\xFF", "\r\n", "\n", "x", "Clamp(", "MOD_FUN(", "filter(",
};

// Applies one to six changes, each to the result of the one before, so a text cut down to nothing
// can still grow again.
std::string Damage(std::string text, Random& random) {
    int steps = 1 + static_cast<int>(random.Below(6));
    for (int s = 0; s < steps; ++s) {
        // The position may equal the size, one past the last byte; insert, erase and resize all
        // accept that.
        size_t at = random.Below(text.size() + 1);
        switch (random.Below(6)) {
        case 0:  // flip a byte
            if (!text.empty()) text[random.Below(text.size())] = static_cast<char>(random.Next());
            break;
        case 1:  // cut a piece out
            text.erase(at, random.Below(40));
            break;
        case 2:  // a piece of source in between
            text.insert(at, kPieces[random.Below(std::size(kPieces))]);
            break;
        case 3:  // a piece said twice
            // substr makes its copy before the insert changes the text, so the two places may
            // overlap.
            text.insert(at, text.substr(random.Below(text.size() + 1), random.Below(60)));
            break;
        case 4:  // the end cut off
            text.resize(at);
            break;
        default:  // a run of random bytes
            // Each byte goes in at the same position, in front of the one before it; a count of 0
            // leaves the text unchanged.
            for (size_t n = random.Below(16); n > 0; --n) text.insert(text.begin() + static_cast<long>(at), static_cast<char>(random.Next()));
            break;
        }
    }
    return text;
}

// Joins up to 199 pieces, or none, which gives an empty file. About two in three are followed by a
// space, so the others run together with the next piece.
std::string Soup(Random& random) {
    std::string text;
    for (size_t n = random.Below(200); n > 0; --n) {
        text += kPieces[random.Below(std::size(kPieces))];
        text += random.Below(3) ? " " : "";
    }
    return text;
}

TEST(PlccFuzzTest, DamagedAndRandomSourcesNeverCrashOrHang) {
    test::TempFolder temp;
    fs::path project = temp.Path() / "project";
    fs::create_directories(project);
    const char* sources[] = {"DataTypes.st", "Globals.st", "Clamp.st", "Debounce.st", "Heater.st", "Blink.il"};
    std::vector<std::string> originals;
    for (const char* s : sources) originals.push_back(test::ReadFile(test::ExamplesDir() / s));
    std::string library = test::ReadFile(test::SystemLibrary());

    constexpr int kRuns = 120;
    Random random(20240611);
    int compiled = 0;
    for (int run = 0; run < kRuns; ++run) {
        // One file damaged (or replaced by soup), the others as they are;
        // every twelfth run damages the system library instead.
        std::vector<std::string> texts = originals;
        std::string systemLibrary = library;
        size_t victim = random.Below(std::size(sources));
        // Of the 120 runs, 10 damage the system library (11, 23, up to 119) and 22 use soup. Runs
        // 59 and 119 meet both conditions, and there the library goes first.
        if (run % 12 == 11)
            systemLibrary = Damage(systemLibrary, random);
        else
            texts[victim] = run % 5 == 4 ? Soup(random) : Damage(texts[victim], random);
        // Every file is written again in each run, which undoes the damage of the run before.
        for (size_t i = 0; i < std::size(sources); ++i) test::WriteFile(project / sources[i], texts[i]);
        test::WriteFile(project / "stStdLib.lib", systemLibrary);

        test::RunResult r = test::RunPlcc({"-o", "Bin", "--system-library", "stStdLib.lib", "--types", "DataTypes.st",
                                           "--globals", "Globals.st", "--library", "Clamp.st", "--library",
                                           "Debounce.st", "--program", "Heater=Heater.st", "--program",
                                           "Blink=Blink.il"},
                                          project, 30000);
        std::string what = "run " + std::to_string(run) + ", damaged " +
                           (run % 12 == 11 ? std::string("stStdLib.lib") : sources[victim]);
        // This check comes first, because a process that did not end has no exit status to judge.
        ASSERT_NE(r.status, -2) << what << ": did not end";
        ASSERT_EQ(r.signal, 0) << what;
        ASSERT_TRUE(r.status == 0 || r.status == 1) << what << ": status " << r.status << "\n" << r.err;
        for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
            ASSERT_EQ(r.err.find(report), std::string::npos) << what << "\n" << r.err;
        compiled += r.status == 0;
        if (r.status == 0) {
            ASSERT_TRUE(fs::exists(project / "Bin" / "config.o")) << what;
        }
    }
    // At least one run must fail to compile; if all 120 succeeded, the damage would not be
    // reaching the compiler.
    EXPECT_LT(compiled, kRuns);  // the damage was seen
}

}  // namespace
}  // namespace plc
