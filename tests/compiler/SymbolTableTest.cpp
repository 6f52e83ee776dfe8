/*
 * Checks the compiler's symbol table, a binary search tree of names, together with the type
 * records that its nodes own. The tests fill tables through Insert or Enter, then compare Lookup
 * and ForEachPreOrder with results worked out independently, either by hand or by a second tree
 * built in the test. Symbol and type ids come from counters that the tables of a test share, so
 * the expected ids depend on the order of inserts, and one more Insert shifts the ids after it.
 * Refusals are checked through the fixture's error word and the text its sink collected.
 */
#include "compiler/SymbolTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CompilerFixture.h"
#include "compiler/CompilerErrors.h"
#include "compiler/TypeRecord.h"

namespace plc {
namespace {

// Pre-order is enough to pin down the tree's shape: a parent comes before its subtrees, so
// inserting the listed names again in that order rebuilds the same tree.
std::vector<std::string> PreOrderNames(const CSymbolTable& table) {
    std::vector<std::string> names;
    table.ForEachPreOrder([&](CSymbolNode& node) { names.push_back(node.m_strName); });
    return names;
}

// The search the tree itself allows: the first equal name going down.
CSymbolNode* TreeSearch(const CSymbolTable& table, const std::string& name) {
    CSymbolNode* node = table.m_pRoot;
    while (node) {
        // The sought name is the first argument, so a negative result means it sorts before the
        // node and the search goes to the smaller side.
        int order = CompareNames(name, node->m_strName);
        if (order == 0) return node;
        node = order < 0 ? node->m_pSmaller : node->m_pGreater;
    }
    return nullptr;
}

using SymbolTableTest = test::CompilerFixture;

TEST_F(SymbolTableTest, InsertGivesTheTablesLevelTheNextIdAndNoType) {
    CSymbolTable table(5);
    CSymbolNode* a = table.Insert("a");
    CSymbolNode* b = table.Insert("b");
    // Insert answers null for a refused name, so the pointers are checked before they are
    // followed.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->m_nId, 0);
    EXPECT_EQ(b->m_nId, 1);
    EXPECT_EQ(a->m_nLevel, 5);
    EXPECT_EQ(a->m_pType, nullptr);
    EXPECT_EQ(a->m_nKind, nkLiteral);
    EXPECT_EQ(counters.m_nNextSymbolId, 2);
    EXPECT_EQ(table.Count(), 2u);
    EXPECT_TRUE(NoError());
}

TEST_F(SymbolTableTest, LookupIsExactAndCaseSensitive) {
    CSymbolTable table(7);
    CSymbolNode* upper = table.Insert("Counter");
    CSymbolNode* lower = table.Insert("counter");
    EXPECT_EQ(table.Lookup("Counter"), upper);
    EXPECT_EQ(table.Lookup("counter"), lower);
    EXPECT_NE(upper, lower);
    // Near misses: other case, a mere prefix, a trailing blank and the empty name.
    for (const char* absent : {"COUNTER", "Count", "Counter ", ""}) EXPECT_EQ(table.Lookup(absent), nullptr) << absent;
}

TEST_F(SymbolTableTest, TreeOrdersByUnsignedBytesAndListsInPreOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> inserted;
        std::vector<std::string> preOrder;
    } cases[] = {
        {"GBK after ASCII; capitals before small letters",
         {"m", "编译", "Z", "a", "z"}, {"m", "Z", "a", "编译", "z"}},
        {"a prefix comes first", {"ab", "a", "abc"}, {"ab", "a", "abc"}},
        {"equal names go to the greater subtree", {"b", "b", "a", "c"}, {"b", "a", "b", "c"}},
        {"smaller, then greater subtree", {"m", "f", "t", "c", "h", "r", "w"}, {"m", "f", "c", "h", "t", "r", "w"}},
    };
    for (const Case& c : cases) {
        CSymbolTable table(3);
        for (const std::string& name : c.inserted) table.Insert(name);
        // For the equal names, the second "b" goes to the greater side of the root, "a" to the
        // smaller side, and "c" below the second "b", which lists as b, a, b, c.
        EXPECT_EQ(PreOrderNames(table), c.preOrder) << c.what;
    }
    // The lead byte of the Chinese character is above 127. Compared as signed chars it would be
    // negative and sort before "z".
    EXPECT_GT(CompareNames("编", "z"), 0);
    // 'B' is 66 and 'a' is 97; a comparison that ignored case would turn this order round.
    EXPECT_LT(CompareNames("B", "a"), 0);
}

// The tree that inserting by walking down from the root builds, for names
// with many duplicates, prefixes and bytes above 127.
TEST_F(SymbolTableTest, TreeHasTheShapeOfInsertingFromTheRoot) {
    struct Ref {
        std::string name;
        // Children are indices into the ref vector, -1 for none. Unlike pointers, they stay valid
        // when the vector grows.
        int smaller = -1, greater = -1;
    };
    // Different picks can join to the same name, as "a" + "b" + "" and "ab" + "" + "" do, which
    // gives duplicates beyond repeated draws. Three empty pieces give the empty name.
    const std::string pieces[] = {"a", "b", "B", "\xB1", "ab", ""};
    uint32_t seed = 12345;
    // The fixed seed makes a failing round repeatable. The shift drops the low bits, which repeat
    // after short periods in a generator of this kind and would show in the remainder by 6.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 20; ++round) {
        CSymbolTable table(7);
        std::vector<Ref> ref;
        std::vector<int32_t> firstIds;
        for (int i = 0; i < 200; ++i) {
            std::string name = pieces[next() % 6] + pieces[next() % 6] + pieces[next() % 6];
            // The first name has no tree to walk: -1 skips the loop and the name becomes the root
            // at index 0.
            int at = ref.empty() ? -1 : 0;
            while (at >= 0) {
                int& link = CompareNames(name, ref[at].name) < 0 ? ref[at].smaller : ref[at].greater;
                if (link < 0) {
                    // The new entry's index is its position after the push_back below. The link
                    // must be written before that call, which may move the entries that this
                    // reference points into.
                    link = static_cast<int>(ref.size());
                    break;
                }
                at = link;
            }
            ref.push_back({name});
            // Maps the insertion index to the node's id. The two differ after the first round,
            // because the counter runs on: round 1 starts at id 200.
            firstIds.push_back(table.Insert(name)->m_nId);
        }
        std::vector<int32_t> expected, actual;
        std::vector<int> pending{0};
        while (!pending.empty()) {
            int at = pending.back();
            pending.pop_back();
            expected.push_back(firstIds[at]);
            // The greater child is pushed first so that the smaller one is popped first, as
            // pre-order needs.
            if (ref[at].greater >= 0) pending.push_back(ref[at].greater);
            if (ref[at].smaller >= 0) pending.push_back(ref[at].smaller);
        }
        table.ForEachPreOrder([&](CSymbolNode& node) { actual.push_back(node.m_nId); });
        ASSERT_EQ(actual, expected) << "round " << round;
        for (const Ref& r : ref) ASSERT_EQ(table.Lookup(r.name), TreeSearch(table, r.name)) << r.name;
    }
}

TEST_F(SymbolTableTest, LookupAnswersTheNodeTheTreeSearchFinds) {
    CSymbolTable table(7);
    const char* names[] = {"m", "x", "m", "c", "m", "x", "a", "c", "m"};
    for (const char* name : names) table.Insert(name);
    EXPECT_EQ(table.Count(), 9u);
    for (const char* name : names) {
        CSymbolNode* found = table.Lookup(name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found, TreeSearch(table, name)) << name;
    }
    EXPECT_EQ(table.Lookup("m")->m_nId, 0);  // the earliest of the four
    // "c" was inserted at positions 3 and 7, and the earlier one answers.
    EXPECT_EQ(table.Lookup("c")->m_nId, 3);
}

TEST_F(SymbolTableTest, EnterReportsADuplicateAndKeepsTheFirstNode) {
    CSymbolTable types(3), pou(7);
    CSymbolNode* typeInt = types.Enter("INT");
    CSymbolNode* x = pou.Enter("x");
    EXPECT_NE(pou.Enter("INT"), typeInt);  // another table: no duplicate
    EXPECT_TRUE(NoError());
    EXPECT_EQ(sink.Tab(kTabError), "");

    // Enter hands back the existing node even though it reports an error, so a caller can't tell a
    // duplicate from a null result.
    EXPECT_EQ(pou.Enter("x"), x);
    EXPECT_EQ(ErrorWord(), 59);
    EXPECT_EQ(sink.Tab(kTabError), "\n x 名称标识符重复定义。");
    EXPECT_EQ(pou.Count(), 2u);
    // "INT" sorts before "x" and hangs on its smaller side; the refused duplicate left no node in
    // the tree.
    EXPECT_EQ(PreOrderNames(pou), (std::vector<std::string>{"x", "INT"}));
}

TEST_F(SymbolTableTest, NameLongerThanItsFieldIsRefusedWithError17) {
    CSymbolTable table(7);
    // The limit itself is still accepted; one byte more is refused.
    std::string longest(kMaxNameLength, 'n');
    ASSERT_NE(table.Insert(longest), nullptr);
    EXPECT_TRUE(NoError());

    std::string tooLong(kMaxNameLength + 1, 'n');
    EXPECT_EQ(table.Insert(tooLong), nullptr);
    EXPECT_EQ(ErrorWord(), 17);
    EXPECT_EQ(sink.Tab(kTabError), "标识字串过长,不得超过256个字符。\n");
    // Cleared so that the second 17 is known to come from Enter and not to be left over from
    // Insert.
    ResetError();
    EXPECT_EQ(table.Enter(tooLong), nullptr);
    EXPECT_EQ(ErrorWord(), 17);
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_EQ(table.Lookup(tooLong), nullptr);
    EXPECT_EQ(counters.m_nNextSymbolId, 1);  // no id spent on a refused name
}

TEST_F(SymbolTableTest, SortedNamesWalkAndDestroyWithoutRecursion) {
    constexpr int kNames = 100000;
    // Both directions give a tree that is one chain of 100000 nodes, along the greater links when
    // ascending and the smaller links when descending. A recursive walk or destructor would go
    // that deep on the stack.
    for (bool ascending : {true, false}) {
        auto table = std::make_unique<CSymbolTable>(7);
        char name[16];
        for (int i = 0; i < kNames; ++i) {
            // The zero padding makes byte order agree with numeric order; without it "n10" would
            // sort before "n9".
            std::snprintf(name, sizeof name, "n%06d", ascending ? i : kNames - 1 - i);
            ASSERT_NE(table->Insert(name), nullptr);
        }
        int visited = 0;
        bool inInsertOrder = true;  // a degenerate tree lists in insertion order
        // Ids run on from the first table to the second, so the third node visited in the second
        // pass must have id 2 + 100000 = 100002.
        table->ForEachPreOrder([&](CSymbolNode& node) { inInsertOrder &= node.m_nId == visited++ + (ascending ? 0 : kNames); });
        EXPECT_EQ(visited, kNames);
        EXPECT_TRUE(inInsertOrder);
        // This name is the last inserted in the ascending pass and the root in the descending one.
        EXPECT_EQ(table->Lookup("n099999")->m_strName, "n099999");
        table.reset();
    }
}

TEST_F(SymbolTableTest, DestroyingATableDestroysWhatItsNodesOwn) {
    auto table = std::make_unique<CSymbolTable>(3);
    CSymbolNode* pou = table->Insert("P");
    pou->m_nKind = nkProgram;
    pou->m_pPouTable = std::make_unique<CSymbolTable>(7);
    for (const char* name : {"k", "d", "q", "a", "f"}) pou->m_pPouTable->Insert(name);
    pou->m_code.assign(64, 1);
    CTypeRecord* own = pou->NewOwnedType(tfPou);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->m_pOwner, pou);
    // An adopted record lives as long as its node but doesn't name it as owner, so a null m_pOwner
    // doesn't mean that nobody frees the record. Its id is 1 because the owned record above took
    // 0.
    CTypeRecord* anonymous = pou->AdoptType(NewTypeRecord(tfSubrange));
    ASSERT_NE(anonymous, nullptr);
    EXPECT_EQ(anonymous->m_pOwner, nullptr);
    EXPECT_EQ(anonymous->m_nId, 1);
    CSymbolNode* structure = table->Insert("S");
    structure->m_pMemberTable = std::make_unique<CSymbolTable>(4);
    structure->m_pMemberTable->Insert("m");
    EXPECT_EQ(counters.m_nTypeCount, 2);
    table.reset();  // the sanitizer build reports anything left or freed twice
}

TEST_F(SymbolTableTest, ChainsKeepOrderAndRefuseALoop) {
    CSymbolTable table(7);
    CSymbolNode* head = nullptr;
    std::vector<CSymbolNode*> nodes;
    for (const char* name : {"i", "o", "v"}) {
        nodes.push_back(table.Insert(name));
        // The first call finds a null head and makes the node the head; later calls add at the
        // end.
        EXPECT_TRUE(CSymbolNode::AppendToChain(head, nodes.back()));
    }
    EXPECT_FALSE(CSymbolNode::AppendToChain(head, nodes[0]));  // already in: would close a loop
    // The last node's m_pNext is null, just like that of a node in no chain, so testing that link
    // alone would not catch this case.
    EXPECT_FALSE(CSymbolNode::AppendToChain(head, nodes[2]));
    EXPECT_FALSE(CSymbolNode::AppendToChain(head, nullptr));
    std::vector<CSymbolNode*> walked;
    for (CSymbolNode* node : NodeChain(head)) walked.push_back(node);
    EXPECT_EQ(walked, nodes);
    EXPECT_EQ(nodes[2]->m_pNext, nullptr);
}

// What a compile does first: fresh counters, then the constants and types
// tables with the standard types.
TEST_F(SymbolTableTest, StandardTypesHaveFixedIdsInEveryCompile) {
    // Node ids jump from 0 to 3 because TRUE and FALSE take 1 and 2 from the same counter right
    // after BOOL. ANY_NUM and ANY_BIT repeat type ids 3 and 10, since they share the records of
    // REAL and DWORD.
    struct Row {
        const char* name;
        int32_t nodeId;
        int32_t kind;
        int32_t typeId;
        int32_t form;
        int32_t size;
        int32_t cells;
        StandardType slot;
    } rows[] = {
        {"BOOL", 0, nkTypeName, 0, tfEnumeration, 1, 1, stBOOL}, {"INT", 3, nkTypeName, 1, tfScalar, 4, 1, stINT},
        {"DINT", 4, nkTypeName, 2, tfScalar, 4, 1, stDINT},      {"REAL", 5, nkTypeName, 3, tfScalar, 4, 1, stREAL},
        {"DATE", 6, nkTypeName, 4, tfScalar, 4, 1, stDATE},      {"TIME", 7, nkTypeName, 5, tfScalar, 4, 1, stTIME},
        {"FBCALL", 8, nkFbCall, 6, tfFbCall, 0, 0, stFBCALL},    {"SINT", 9, nkTypeName, 7, tfScalar, 1, 1, stSINT},
        {"BYTE", 10, nkTypeName, 8, tfScalar, 1, 1, stBYTE},     {"WORD", 11, nkTypeName, 9, tfScalar, 2, 1, stWORD},
        {"DWORD", 12, nkTypeName, 10, tfScalar, 4, 1, stDWORD},  {"ANY_NUM", 13, nkTypeName, 3, tfScalar, 4, 1, stANY_NUM},
        {"ANY_BIT", 14, nkTypeName, 10, tfScalar, 4, 1, stANY_BIT},
    };
    for (int compile = 0; compile < 2; ++compile) {
        // The first compile leaves the counters at 15 and 11. They have to start from zero again
        // here, or the second pass would find BOOL at id 15.
        CompilerState::Instance().UseIdCounters(&counters);
        CSymbolTable constants(2), types(3);
        ASSERT_TRUE(types.InitStandardTypes(constants));
        for (const Row& r : rows) {
            CSymbolNode* node = types.Lookup(r.name);
            ASSERT_NE(node, nullptr) << r.name;
            EXPECT_EQ(node->m_nId, r.nodeId) << r.name;
            EXPECT_EQ(node->m_nKind, r.kind) << r.name;
            EXPECT_EQ(node->m_nLevel, 3) << r.name;
            EXPECT_TRUE(node->m_bPredefined && node->m_bPredefined2) << r.name;
            ASSERT_NE(node->m_pType, nullptr) << r.name;
            EXPECT_EQ(node->m_pType->m_nId, r.typeId) << r.name;
            EXPECT_EQ(node->m_pType->m_nForm, r.form) << r.name;
            EXPECT_EQ(node->m_pType->m_nSize, r.size) << r.name;
            EXPECT_EQ(node->m_pType->m_nCells, r.cells) << r.name;
            EXPECT_EQ(types.StandardTypeRecord(r.slot), node->m_pType) << r.name;
        }
        // A shared record keeps the concrete type as its owner, so going from ANY_NUM to its type
        // and on to the owner leads to REAL.
        EXPECT_EQ(types.Lookup("ANY_NUM")->m_pType->m_pOwner, types.Lookup("REAL"));
        EXPECT_EQ(types.Lookup("ANY_BIT")->m_pType->m_pOwner, types.Lookup("DWORD"));
        EXPECT_EQ(types.Count(), 13u);
        EXPECT_EQ(types.Lookup("STRING"), nullptr);

        CSymbolNode* t = constants.Lookup("TRUE");
        CSymbolNode* f = constants.Lookup("FALSE");
        ASSERT_TRUE(t && f);
        EXPECT_EQ(t->m_nId, 1);
        EXPECT_EQ(f->m_nId, 2);
        EXPECT_EQ(t->m_nValue, 1);
        EXPECT_EQ(f->m_nValue, 0);
        EXPECT_EQ(t->m_nKind, nkConstant);
        EXPECT_EQ(t->m_nLevel, 2);
        EXPECT_TRUE(t->m_bPredefined && f->m_bPredefined2);
        // The chain runs in order of value, FALSE (0) then TRUE (1), although TRUE has the lower
        // id.
        EXPECT_EQ(f->m_pNext, t);
        CTypeRecord* boolType = types.StandardTypeRecord(stBOOL);
        EXPECT_EQ(t->m_pType, boolType);
        EXPECT_EQ(boolType->m_pFirstConstant, f);
        EXPECT_EQ(boolType->m_nHigh, 1);
        EXPECT_EQ(boolType->m_pOwner, types.Lookup("BOOL"));

        // 13 type names and 2 constants make 15 symbol ids; 13 names less the 2 that share a
        // record make 11 types.
        EXPECT_EQ(counters.m_nNextSymbolId, 15) << compile;
        EXPECT_EQ(counters.m_nTypeCount, 11) << compile;
    }
    EXPECT_TRUE(NoError());
}

TEST_F(SymbolTableTest, ErrorTypeIsOwnedByANamelessNodeOfItsOwnType) {
    CTypeRecord* error = CTypeRecord::ErrorType();
    EXPECT_EQ(error->m_nId, -1);
    EXPECT_EQ(error->m_nForm, tfError);
    EXPECT_EQ(error->m_nSize, 0);
    EXPECT_EQ(error->m_nCells, 0);
    EXPECT_TRUE(error->IsError());
    ASSERT_NE(error->m_pOwner, nullptr);
    EXPECT_EQ(error->m_pOwner->m_nId, 0);
    EXPECT_EQ(error->m_pOwner->m_nKind, nkLiteral);
    EXPECT_EQ(error->m_pOwner->m_strName, "");
    // Node and type point at each other, so code that follows owner and type in turn never reaches
    // a null here.
    EXPECT_EQ(error->m_pOwner->m_pType, error);
    EXPECT_EQ(counters.m_nTypeCount, 0);  // it takes no id of a compile
    CTypeRecord other(-1, tfError);
    // The same id and form don't make a record the error type; code that wants it must use the
    // record ErrorType() returns.
    EXPECT_FALSE(other.IsError());
}

}  // namespace
}  // namespace plc
