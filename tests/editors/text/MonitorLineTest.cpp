#include "editors/text/MonitorLine.h"

#include <gtest/gtest.h>

namespace plc {
namespace {

TEST(MonitorLineTest, AddVariableHoldsANameOnce) {
    CMonitorLine line(5);
    EXPECT_EQ(line.GetLineIndex(), 5);
    EXPECT_TRUE(line.AddVariable("a"));
    EXPECT_TRUE(line.AddVariable("b"));
    EXPECT_FALSE(line.AddVariable("a"));
    ASSERT_EQ(line.GetRecords().size(), 2u);
    EXPECT_EQ(line.GetRecords()[0].name, "a");
    EXPECT_EQ(line.GetRecords()[1].name, "b");
    EXPECT_TRUE(line.HasVariable("b"));
    EXPECT_FALSE(line.HasVariable("c"));
}

}  // namespace
}  // namespace plc
