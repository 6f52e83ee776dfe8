// The breakpoint list: order of adding, duplicates, the first match removed,
// and lookups while another thread changes the list.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "runtime/control/BreakpointList.h"

namespace plc {
namespace {

using Nodes = std::vector<BreakpointNode>;

// A statement's position block: marker 1, then the three values.
SourcePosition At(int32_t a, int32_t b, int32_t c) { return SourcePosition{1, a, b, c}; }

// A fresh entry goes behind the surviving ones and doesn't take the freed place: 1, 2, 3 without 2
// is 1, 3, and adding 4 gives 1, 3, 4, not 1, 4, 3.
TEST(BreakpointListTest, RemovingFromTheMiddleKeepsTheOrderOfAdding) {
    CBreakpointList list;
    list.Add(1, 0, 0);  // A
    list.Add(2, 0, 0);  // B
    list.Add(3, 0, 0);  // C
    list.Remove(2, 0, 0);
    list.Add(4, 0, 0);  // D
    EXPECT_EQ(list.Snapshot(), (Nodes{{1, 0, 0}, {3, 0, 0}, {4, 0, 0}}));
}

// The list becomes empty through Remove here, not Clear, and the next Add has to begin it anew
// with 8, 9, 10 as its sole entry.
TEST(BreakpointListTest, RemovingTheOnlyOneThenAddingLeavesTheNewOne) {
    CBreakpointList list;
    list.Add(5, 6, 7);
    list.Remove(5, 6, 7);
    EXPECT_TRUE(list.Empty());
    list.Add(8, 9, 10);
    EXPECT_EQ(list.Snapshot(), (Nodes{{8, 9, 10}}));
}

TEST(BreakpointListTest, RemovingTheLastThenAddingAppendsAtTheEnd) {
    CBreakpointList list;
    list.Add(1, 0, 0);
    list.Add(2, 0, 0);
    list.Remove(2, 0, 0);
    list.Add(3, 0, 0);
    EXPECT_EQ(list.Snapshot(), (Nodes{{1, 0, 0}, {3, 0, 0}}));
}

// Equal entries are not merged, so each Add needs its own Remove before the position stops
// matching.
TEST(BreakpointListTest, SetTwiceIsHeldTwiceAndRemovedOneAtATime) {
    CBreakpointList list;
    list.Add(3, 7, 12);
    list.Add(3, 7, 12);
    EXPECT_EQ(list.CountMatches(At(3, 7, 12)), 2u);
    list.Remove(3, 7, 12);
    EXPECT_EQ(list.CountMatches(At(3, 7, 12)), 1u);
}

TEST(BreakpointListTest, MatchesNeedAllThreeValuesInOrder) {
    CBreakpointList list;
    list.Add(3, 7, 12);
    EXPECT_EQ(list.CountMatches(At(3, 7, 12)), 1u);
    // The same numbers in reverse order are a different position.
    EXPECT_EQ(list.CountMatches(At(12, 7, 3)), 0u);
    EXPECT_EQ(list.CountMatches(At(3, 7, 13)), 0u);
    // Two equal values out of three are not enough for a removal, so the size stays 1.
    list.Remove(3, 7, 99);  // matches nothing
    EXPECT_EQ(list.Size(), 1u);
}

TEST(BreakpointListTest, ClearingEmptiesAndAnEmptyListStaysEmpty) {
    CBreakpointList list;
    list.Clear();
    EXPECT_TRUE(list.Empty());
    list.Add(1, 2, 3);
    list.Add(4, 5, 6);
    list.Clear();
    EXPECT_EQ(list.Size(), 0u);
    EXPECT_EQ(list.CountMatches(At(1, 2, 3)), 0u);
}

TEST(BreakpointListTest, LookupsWhileTheListChangesSeeWholeLists) {
    CBreakpointList list;
    list.Add(1, 1, 1);
    std::atomic<bool> done{false};
    std::thread changer([&] {
        for (int i = 0; i < 2000; ++i) {
            list.Add(2, 2, 2);
            list.Remove(2, 2, 2);
            // This happens 20 times, at i = 0, 100 and so on up to 1900. Clear also drops 1, 1, 1,
            // which is why it is added again.
            if (i % 100 == 0) {
                list.Clear();
                list.Add(1, 1, 1);
            }
        }
        done = true;
    });
    while (!done) {
        // Only an upper bound holds here, because a lookup may fall between Clear and the Add that
        // follows it.
        EXPECT_LE(list.CountMatches(At(1, 1, 1)), 1u);
        EXPECT_LE(list.CountMatches(At(2, 2, 2)), 1u);
    }
    changer.join();
    // After the join no change is pending, and the last Clear was followed by its Add, so the
    // count is exact.
    EXPECT_EQ(list.CountMatches(At(1, 1, 1)), 1u);
}

}  // namespace
}  // namespace plc
