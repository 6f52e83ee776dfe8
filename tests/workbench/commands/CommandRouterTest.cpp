/*
 * Tests how a command id finds its handler along a fixed route of targets: first, view, document,
 * child frame, main frame, application. Query reports the state of the first target that has a
 * handler for the id, and Dispatch runs that handler if its rule allows. The handlers record their
 * names in a shared list, which shows who ran and in what order. The fixture's router has no
 * targets until Install is called.
 */
#include "workbench/commands/CommandRouter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plc {
namespace {

class CommandRouterTest : public ::testing::Test {
protected:
    // Each target records its name when its handler runs.
    CommandHandler Handler(const std::string& name, bool* enabled = nullptr) {
        CommandHandler h;
        h.run = [this, name] { ran.push_back(name); };
        // The pointer is captured, not its value, so a test can change the state after the handler
        // is installed. The flag has to outlive every query.
        if (enabled) h.enabled = [enabled] { return *enabled; };
        return h;
    }
    void Install() {
        router.SetTarget(CCommandRouter::kFirst, &first);
        router.SetTarget(CCommandRouter::kView, &view);
        router.SetTarget(CCommandRouter::kDocument, &document);
        router.SetTarget(CCommandRouter::kChildFrame, &child);
        router.SetTarget(CCommandRouter::kMainFrame, &frame);
        router.SetTarget(CCommandRouter::kApp, &app);
    }

    CCommandTarget first, view, document, child, frame, app;
    CCommandRouter router;
    std::vector<std::string> ran;
};

TEST_F(CommandRouterTest, TheFirstTargetOnTheRouteWins) {
    Install();
    const std::vector<std::pair<CCommandTarget*, std::string>> order = {
        {&first, "first"}, {&view, "view"}, {&document, "document"}, {&child, "child"}, {&frame, "frame"}, {&app, "app"}};
    // Every target handles 1; then each in turn stops handling it.
    for (auto& [target, name] : order) target->SetHandler(1, Handler(name));
    // Each round expects exactly one name and then removes that handler, so the command moves one
    // step down the route: first, then view, and so on. After the sixth round nobody handles it.
    for (auto& [target, name] : order) {
        ran.clear();
        EXPECT_TRUE(router.Dispatch(1));
        EXPECT_EQ(ran, std::vector<std::string>{name});
        target->RemoveHandler(1);
    }
    EXPECT_FALSE(router.Query(1).handled);
    EXPECT_FALSE(router.Query(1).enabled);
    EXPECT_FALSE(router.Dispatch(1));
}

TEST_F(CommandRouterTest, AMissingTargetIsSkipped) {
    Install();
    // A null target empties its slot, and the search carries on behind it.
    router.SetTarget(CCommandRouter::kView, nullptr);
    router.SetTarget(CCommandRouter::kDocument, nullptr);
    app.SetHandler(7, Handler("app"));
    EXPECT_TRUE(router.Query(7).enabled);
    EXPECT_TRUE(router.Dispatch(7));
    EXPECT_EQ(ran, std::vector<std::string>{"app"});
}

TEST_F(CommandRouterTest, TheFirstHandlersRuleDecidesEvenWhenALaterOneWouldEnable) {
    Install();
    bool viewEnabled = false;
    view.SetHandler(5, Handler("view", &viewEnabled));
    frame.SetHandler(5, Handler("frame"));
    EXPECT_TRUE(router.Query(5).handled);
    EXPECT_FALSE(router.Query(5).enabled);
    // The disabled view handler ends the search. The frame's handler has no rule and would run,
    // but it is never reached.
    EXPECT_FALSE(router.Dispatch(5));
    EXPECT_TRUE(ran.empty());
}

TEST_F(CommandRouterTest, DispatchAsksTheRuleAgain) {
    Install();
    bool enabled = true;
    frame.SetHandler(9, Handler("frame", &enabled));
    EXPECT_TRUE(router.Query(9).enabled);  // the menu was drawn enabled
    enabled = false;                       // then the state changed
    // An earlier Query gives no right to run: Dispatch evaluates the rule at the moment of the
    // call.
    EXPECT_FALSE(router.Dispatch(9));
    EXPECT_TRUE(ran.empty());
    enabled = true;
    EXPECT_TRUE(router.Dispatch(9));
    EXPECT_EQ(ran, std::vector<std::string>{"frame"});
}

TEST_F(CommandRouterTest, AHandlerWithoutActionEnablesButRunsNothing) {
    Install();
    CommandHandler h;
    h.enabled = [] { return true; };
    h.checked = [] { return true; };
    frame.SetHandler(32790, h);
    EXPECT_TRUE(router.Query(32790).enabled);
    EXPECT_TRUE(router.Query(32790).checked);
    // A handler counts as checkable here with a checked rule set, apart from what that rule
    // returns.
    EXPECT_TRUE(router.Query(32790).checkable);
    // The rule says enabled, but there is no action to run, so the result is false.
    EXPECT_FALSE(router.Dispatch(32790));
}

TEST_F(CommandRouterTest, AHandlerMayRemoveItselfWhileRunning) {
    Install();
    CommandHandler h;
    h.run = [this] {
        // Removing the handler destroys the target's copy of this function while it runs, and the
        // next line still uses the captured pointer. Dispatch therefore has to run a copy of its
        // own.
        view.RemoveHandler(3);
        ran.push_back("closed");
    };
    view.SetHandler(3, h);
    EXPECT_TRUE(router.Dispatch(3));
    EXPECT_EQ(ran, std::vector<std::string>{"closed"});
    EXPECT_FALSE(router.Query(3).handled);
}

}  // namespace
}  // namespace plc
