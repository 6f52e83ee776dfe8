/*
 * Exercises the stack of symbol tables that name lookup walks from the innermost scope outwards.
 * The tests work on the stack inside the shared CompilerState, and GetScopeTable reads the same
 * slots by index. Push borrows a table that someone else keeps alive, while PushOwned hands it
 * over until Pop returns it or a reset destroys it.
 */
#include "compiler/ScopeStack.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CompilerFixture.h"
#include "compiler/CompilerErrors.h"
#include "compiler/SymbolTable.h"

namespace plc {
namespace {

class ScopeStackTest : public test::CompilerFixture {
protected:
    CScopeStack& scopes = CompilerState::Instance().m_scopes;
};

// Slot 0 stays empty, so the depth is also the index of the current table. Indexes outside the
// slots give null instead of reading past them.
TEST_F(ScopeStackTest, PushFillsSlotsFromOneAndPopGoesBack) {
    EXPECT_EQ(scopes.Depth(), 0);
    EXPECT_EQ(scopes.Current(), nullptr);
    CSymbolTable a(0), b(1);
    ASSERT_TRUE(scopes.Push(&a));
    ASSERT_TRUE(scopes.Push(&b));
    EXPECT_EQ(scopes.Depth(), 2);
    EXPECT_EQ(scopes.Current(), &b);
    EXPECT_EQ(GetScopeTable(0), nullptr);
    EXPECT_EQ(GetScopeTable(1), &a);
    EXPECT_EQ(GetScopeTable(2), &b);
    for (int32_t outside : {-1, 256, 1000}) EXPECT_EQ(GetScopeTable(outside), nullptr) << outside;

    EXPECT_EQ(scopes.Pop(), nullptr);  // borrowed: nothing handed back
    EXPECT_EQ(scopes.Depth(), 1);
    EXPECT_EQ(scopes.Current(), &a);
    EXPECT_EQ(GetScopeTable(2), nullptr);
    scopes.Pop();
    EXPECT_EQ(scopes.Pop(), nullptr);  // at depth 0 nothing happens
    EXPECT_EQ(scopes.Depth(), 0);
}

TEST_F(ScopeStackTest, LookupRunsFromTheCurrentDepthDown) {
    CSymbolTable globals(1), types(3), pou(7);
    CSymbolNode* globalX = globals.Insert("x");
    CSymbolNode* typeInt = types.Insert("INT");
    CSymbolNode* onlyPou = pou.Insert("y");
    scopes.Push(&globals);
    scopes.Push(&types);
    EXPECT_EQ(scopes.Lookup("x"), globalX);
    EXPECT_EQ(scopes.Lookup("y"), nullptr);

    scopes.Push(&pou);
    // Inserted after the push and still found, because the stack refers to the table itself and
    // holds no copy.
    CSymbolNode* localX = pou.Insert("x");
    CSymbolNode* localInt = pou.Insert("INT");
    EXPECT_EQ(scopes.Lookup("x"), localX);  // the innermost table answers first
    EXPECT_EQ(scopes.Lookup("INT"), localInt);
    EXPECT_EQ(scopes.Lookup("y"), onlyPou);
    EXPECT_EQ(scopes.Lookup("z"), nullptr);

    scopes.Pop();
    EXPECT_EQ(scopes.Lookup("x"), globalX);
    EXPECT_EQ(scopes.Lookup("INT"), typeInt);
    EXPECT_EQ(scopes.Lookup("y"), nullptr);
}

TEST_F(ScopeStackTest, TheTwoHundredFiftySixthPushIsRefusedWithError62) {
    std::vector<std::unique_ptr<CSymbolTable>> tables;
    for (int32_t i = 1; i < CScopeStack::kSlotCount; ++i) {
        // The vector may move its pointers as it grows, but the tables stay where they are, so the
        // addresses already pushed remain valid.
        tables.push_back(std::make_unique<CSymbolTable>(i - 1));
        ASSERT_TRUE(scopes.Push(tables.back().get())) << i;
    }
    EXPECT_EQ(scopes.Depth(), 255);
    EXPECT_TRUE(NoError());
    CSymbolTable extra(255);
    // A refused push leaves the depth and the current table as they were.
    EXPECT_FALSE(scopes.Push(&extra));
    EXPECT_FALSE(scopes.PushOwned(std::make_unique<CSymbolTable>(255)));
    EXPECT_EQ(ErrorWord(), 62);
    EXPECT_EQ(scopes.Depth(), 255);
    EXPECT_EQ(scopes.Current(), tables.back().get());
    // The tables belong to the local vector, so the stack lets go of them before they are
    // destroyed.
    scopes.Clear();
}

TEST_F(ScopeStackTest, OwnedTablesComeBackOnPopAndGoOnReset) {
    ASSERT_TRUE(scopes.PushOwned(std::make_unique<CSymbolTable>(0)));
    ASSERT_TRUE(scopes.PushOwned(std::make_unique<CSymbolTable>(6)));
    // This plain pointer stays usable through the pop and the second push: ownership moves, the
    // table does not.
    CSymbolTable* programs = scopes.Current();
    std::unique_ptr<CSymbolTable> popped = scopes.Pop();
    EXPECT_EQ(popped.get(), programs);
    ASSERT_TRUE(scopes.PushOwned(std::move(popped)));

    // A program whose own table is still pushed when everything goes: the
    // slot forgets it before its node destroys it.
    CSymbolNode* program = programs->Insert("P");
    program->m_pPouTable = std::make_unique<CSymbolTable>(7);
    program->m_pPouTable->Insert("v");
    // Slot 3 now borrows a table that belongs to a node within the table owned by slot 2.
    ASSERT_TRUE(scopes.Push(program->m_pPouTable.get()));
    EXPECT_EQ(scopes.Depth(), 3);

    CompilerState::Instance().Reset();  // the sanitizer build reports a leak or a double free
    // Checks the stack alone, since the reset has destroyed what programs and program point to.
    EXPECT_EQ(scopes.Depth(), 0);
    EXPECT_EQ(GetScopeTable(1), nullptr);
    EXPECT_EQ(GetScopeTable(3), nullptr);
}

}  // namespace
}  // namespace plc
