#include "workbench/ServiceContext.h"

#include <gtest/gtest.h>

#include "editors/text/PouDoc.h"
#include "platform/EventLoop.h"

namespace plc {
namespace {

TEST(ServiceContextTest, TheEditorsReadTheContextWhileItLives) {
    PollEventLoop loop;
    EXPECT_EQ(GetEditorServiceContext(), nullptr);
    {
        CServiceContext context(loop);
        ASSERT_EQ(GetEditorServiceContext(), &context);
        EXPECT_FALSE(context.IsCompiling());
        context.m_nCompiling = 1;
        EXPECT_TRUE(GetEditorServiceContext()->IsCompiling());
        EXPECT_EQ(GetEditorServiceContext()->GetCommClient(), context.m_pClient);
        // Offline: the breakpoint request finds no channel.
        EXPECT_FALSE(SendBreakpoint(true, 6, 1, 3));
    }
    EXPECT_EQ(GetEditorServiceContext(), nullptr);
    EXPECT_FALSE(SendBreakpoint(true, 6, 1, 3));
}

}  // namespace
}  // namespace plc
