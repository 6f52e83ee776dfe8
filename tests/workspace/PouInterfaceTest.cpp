/*
 * Pins the stored byte layout of a POU interface and checks that reading it back restores the same
 * values. Store and Load pass an object through the archive operators over a memory file, so the
 * tests can compare exact bytes and feed in damaged ones. A changed field order or width breaks
 * the comparison even when a round trip would still succeed.
 */
#include "workspace/PouInterface.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Archive.h"

namespace plc {
namespace {

std::vector<uint8_t> Store(const CPouInterface& pou) {
    CMemFile mem;
    CArchive ar(mem, CArchive::store);
    ar << pou;
    return mem.GetBytes();
}

// The three inputs put in beforehand prove that loading replaces old ports and does not append to
// them. left is optional and receives the number of unread bytes.
CPouInterface Load(const std::vector<uint8_t>& bytes, size_t* left = nullptr) {
    CMemFile mem(bytes);
    CArchive ar(mem, CArchive::load);
    CPouInterface pou;
    pou.m_inputs.resize(3);  // emptied by the load
    ar >> pou;
    if (left) *left = ar.GetRemaining();
    return pou;
}

TEST(PouInterfaceTest, FunctionWithTwoInputsRoundTrips) {
    CPouInterface add;
    add.m_strTypeName = "ADD2";
    add.m_bIsFunctionBlock = 0;
    add.m_inputs = {{}, {}};
    add.m_inputs[0].m_strName = "IN1";
    add.m_inputs[0].m_strType = "INT";
    add.m_inputs[1].m_strName = "IN2";
    add.m_inputs[1].m_strType = "INT";
    add.m_outputs.resize(1);
    add.m_outputs[0].m_strName = "OUT";
    add.m_outputs[0].m_strType = "INT";
    add.m_outputs[0].m_strReserved1 = "never stored";
    std::vector<uint8_t> bytes = Store(add);
    // Strings are a length byte and their characters; counts and flags are four bytes, low byte
    // first. So 4 'A' 'D' 'D' '2' is the type name, 0 the empty instance name and 2 0 0 0 the
    // input count. Each port stores name and type only, which is why the reserved text is absent.
    const std::vector<uint8_t> expected = {
        4, 'A', 'D', 'D', '2', 0, 2, 0, 0, 0, 3, 'I', 'N', '1', 3, 'I', 'N', 'T', 3, 'I', 'N', '2', 3, 'I', 'N', 'T',
        1, 0, 0, 0, 3, 'O', 'U', 'T', 3, 'I', 'N', 'T', 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);
    // Starts at 1 so that the expected 0 must come from Load.
    size_t left = 1;
    CPouInterface read = Load(bytes, &left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(read.m_strTypeName, "ADD2");
    EXPECT_EQ(read.m_strInstanceName, "");
    ASSERT_EQ(read.m_inputs.size(), 2u);
    EXPECT_EQ(read.m_inputs[1].m_strName, "IN2");
    ASSERT_EQ(read.m_outputs.size(), 1u);
    EXPECT_EQ(read.m_outputs[0].m_strName, "OUT");
    EXPECT_EQ(read.m_outputs[0].m_strType, "INT");
    EXPECT_EQ(read.m_outputs[0].m_strReserved1, "");
    EXPECT_EQ(read.m_bIsFunctionBlock, 0);
    EXPECT_EQ(read.m_nSecondFlag, 0);
}

TEST(PouInterfaceTest, NoPortsStoresTwoZeroCounts) {
    CPouInterface ton;
    ton.m_strTypeName = "TON";
    ton.m_strInstanceName = "t1";
    ton.m_nSecondFlag = 1;
    // Seven bytes of names, eight for the two zero counts and eight for the flags. The first flag
    // is 1 although the test never sets it: a new object is a function block by default.
    const std::vector<uint8_t> expected = {3, 'T', 'O', 'N', 2, 't', '1', 0, 0, 0, 0, 0, 0, 0, 0,
                                           1, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(Store(ton), expected);
    CPouInterface read = Load(expected);
    EXPECT_TRUE(read.m_inputs.empty());
    EXPECT_TRUE(read.m_outputs.empty());
    EXPECT_EQ(read.m_strInstanceName, "t1");
    EXPECT_EQ(read.m_bIsFunctionBlock, 1);
    EXPECT_EQ(read.m_nSecondFlag, 1);
}

TEST(PouInterfaceTest, HostileCountsAreEndOfFile) {
    // Counts far beyond the data, 0x7FFFFFFF and 0xFFFFFFFF, must end in the ordinary end-of-file
    // exception. The second input has two more zero bytes, enough for one port with empty strings
    // before the data runs out.
    for (std::vector<uint8_t> bytes : {std::vector<uint8_t>{0, 0, 0xFF, 0xFF, 0xFF, 0x7F},
                                       std::vector<uint8_t>{0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}}) {
        try {
            Load(bytes);
            FAIL();
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
    }
}

}  // namespace
}  // namespace plc
