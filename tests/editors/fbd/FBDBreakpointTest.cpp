/*
 * Checks the two steps that carry breakpoints through a save and a load.
 * PrepareBreakpointsForStore takes each map key as a debug id and rewrites the entry from the
 * element it finds, and RelinkBreakpoints turns a stored element index back into a pointer. Both
 * drop entries that no longer fit the diagram. Element indices have to be numbered before storing.
 */
#include "editors/fbd/FBDBreakpoint.h"

#include <gtest/gtest.h>

#include "DiagramBuilder.h"

using namespace plc;

namespace {

using fbdtest::DiagramBuilder;

void Number(const FBDObjectArray& elements) {
    for (size_t i = 0; i < elements.size(); ++i) elements[i]->SetElementIndex(static_cast<int>(i));
}

// The object index starts at -1, so a valid one found after storing must have been filled in by
// the store step.
FBDBreakpoint At(CFBDObject* object, int debugId, int kind, int pin) { return {debugId, object, -1, kind, pin}; }

TEST(FBDBreakpointTest, StoreDecodesEveryKeyAndDropsVanishedIds) {
    DiagramBuilder d;
    CFBDVar* q = d.Output("q");  // 1
    CFBDBlock* fb = d.FunctionBlock("TON", "T1", {{"IN", "BOOL"}, {"PT", "TIME"}}, {{"Q", "BOOL"}}, 0, 0);  // 2..5
    Number(d.elements);
    FBDBreakpointMap map;
    // Kinds and pins are wrong on purpose, to show that only the key counts. The block owns ids 2
    // to 5, so key 3 is its second input and key 5 the block itself. Key 40 points at a live
    // object but matches no id, so it is dropped.
    map[1] = At(nullptr, 1, 9, 9);
    map[3] = At(nullptr, 3, 1, 1);
    map[5] = At(nullptr, 5, 1, 0);
    map[40] = At(q, 40, 1, 0);
    PrepareBreakpointsForStore(map, d.elements);
    // The size is asserted first because operator[] below would insert a missing key.
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map[1].pObject, q);
    EXPECT_EQ(map[1].objectIndex, 0);
    EXPECT_EQ(map[1].kind, 1);
    EXPECT_EQ(map[1].pin, 0);
    EXPECT_EQ(map[3].pObject, fb);
    EXPECT_EQ(map[3].objectIndex, 1);
    EXPECT_EQ(map[3].kind, 1);
    EXPECT_EQ(map[3].pin, 2);
    EXPECT_EQ(map[5].kind, 3);
    EXPECT_EQ(map[5].pin, 0);
}

struct RelinkCase {
    const char* what;
    int index;
    int kind;
    int pin;
    bool kept;
};

TEST(FBDBreakpointTest, RelinkKeepsOnlyEntriesTheElementCanCarry) {
    DiagramBuilder d;
    d.Output("q");                                                                  // 0
    d.Input("a");                                                                   // 1
    d.FunctionBlock("TON", "T1", {{"IN", "BOOL"}, {"PT", "TIME"}}, {{"Q", "BOOL"}}, 0, 0);  // 2
    d.elements.push_back(std::make_unique<CFBDLine>(FBDPoint{0, 0}, FBDPoint{9, 0}));     // 3
    d.Var("idle", kFBDVarUnconnected, 0, 0);                                        // 4
    // An output variable carries only kind 1 with pin 0; a block carries kind 1 with an existing
    // input number, or kind 3 with pin 0.
    const RelinkCase cases[] = {
        {"output variable", 0, 1, 0, true},
        {"output variable, pin 1", 0, 1, 1, false},
        {"output variable, kind 3", 0, 3, 0, false},
        {"input variable", 1, 1, 0, false},
        {"unconnected variable", 4, 1, 0, false},
        {"block input 1", 2, 1, 1, true},
        {"block input 2", 2, 1, 2, true},
        {"block input beyond the count", 2, 1, 3, false},
        {"variable entry on a block", 2, 1, 0, false},
        {"the block", 2, 3, 0, true},
        {"block with kind 2", 2, 2, 1, false},
        {"line", 3, 1, 0, false},
        {"index at the count", 5, 1, 0, false},
        {"negative index", -1, 1, 0, false},
    };
    for (const RelinkCase& c : cases) {
        FBDBreakpointMap map;
        // No element has debug id 77, so a kept entry shows that relinking goes by index and
        // leaves the id alone.
        map[77] = {77, nullptr, c.index, c.kind, c.pin};
        RelinkBreakpoints(map, d.elements);
        EXPECT_EQ(map.count(77), c.kept ? 1u : 0u) << c.what;
        if (c.kept) {
            EXPECT_EQ(map[77].pObject, d.elements[static_cast<size_t>(c.index)].get()) << c.what;
            EXPECT_EQ(map[77].debugId, 77);
        }
    }
}

TEST(FBDBreakpointTest, ThousandEntriesSurviveStoreAndRelink) {
    DiagramBuilder d;
    for (int i = 0; i < 1000; ++i) d.Output("q" + std::to_string(i), 0, i);
    Number(d.elements);
    FBDBreakpointMap map;
    map.reserve(1000);
    for (const auto& e : d.elements) {
        const int id = AsVar(e.get())->GetDebugId();
        map[static_cast<uint32_t>(id)] = At(e.get(), id, 1, 0);
    }
    PrepareBreakpointsForStore(map, d.elements);
    RelinkBreakpoints(map, d.elements);
    ASSERT_EQ(map.size(), 1000u);
    // Ids start at 1 while indices start at 0, so key 1000 must lead to element 999.
    for (const auto& [key, entry] : map) EXPECT_EQ(AsVar(entry.pObject)->GetDebugId(), static_cast<int>(key));
}

}  // namespace
