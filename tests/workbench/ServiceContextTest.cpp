/*
 * Checks that a service context registers itself for the editors when it is constructed and
 * withdraws when it is destroyed. Editors reach it through GetEditorServiceContext, which gives
 * null outside that lifetime. They read its fields live through an interface.
 */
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
        // The field was changed on the object and is read through the interface, so a value
        // captured at construction would fail here.
        EXPECT_TRUE(GetEditorServiceContext()->IsCompiling());
        EXPECT_EQ(GetEditorServiceContext()->GetCommClient(), context.m_pClient);
        // Offline: the breakpoint request finds no channel.
        EXPECT_FALSE(SendBreakpoint(true, 6, 1, 3));
    }
    EXPECT_EQ(GetEditorServiceContext(), nullptr);
    // Without a context the request must still return false, so callers need no check of their
    // own.
    EXPECT_FALSE(SendBreakpoint(true, 6, 1, 3));
}

TEST(ServiceContextTest, TheEditorsReadEachConnectionFlagAsItIs) {
    PollEventLoop loop;
    CServiceContext context(loop);
    const IEditorServiceContext& seen = *GetEditorServiceContext();
    EXPECT_EQ(seen.GetOnline() + seen.GetRunState() + seen.GetDebugState() + seen.GetMonitoring(), 0);
    // Four different values make a getter that reads a neighbouring flag fail.
    context.m_nOnline = 1;
    context.m_nRunState = 2;
    context.m_nDebugState = 3;
    context.m_nMonitoring = 4;
    EXPECT_EQ(seen.GetOnline(), 1);
    EXPECT_EQ(seen.GetRunState(), 2);
    EXPECT_EQ(seen.GetDebugState(), 3);
    EXPECT_EQ(seen.GetMonitoring(), 4);
}

}  // namespace
}  // namespace plc
