// The variable properties dialog's decisions: names by scope, the BOOL
// switch and the checks at OK.
#include "editors/fbd/FBDVarPropPresenter.h"

#include <gtest/gtest.h>

#include "editors/text/EditorServices.h"

using namespace plc;

namespace {

// Both lists are given out of order, so the expected names show the sorting. A new presenter
// starts with the local list; SetLocal(false) switches the next Names call to the globals.
TEST(FBDVarPropPresenterTest, NamesOfTheChosenListSorted) {
    const std::vector<DeclaredVariable> locals{{"Zeta", "INT", ""}, {"Alpha", "BOOL", ""}};
    const std::vector<DeclaredVariable> globals{{"G2", "INT", ""}, {"G1", "INT", ""}};
    FBDVarProperties props;
    // The properties hold pointers to the vectors, so these have to stay alive while the presenter
    // is in use.
    props.localList = &locals;
    props.globalList = &globals;
    CFBDVarPropPresenter presenter(props);
    EXPECT_EQ(presenter.Names(), (std::vector<std::string>{"Alpha", "Zeta"}));
    presenter.SetLocal(false);
    EXPECT_EQ(presenter.Names(), (std::vector<std::string>{"G1", "G2"}));
    // A null list leaves the box empty.
    FBDVarProperties none;
    CFBDVarPropPresenter empty(none);
    EXPECT_TRUE(empty.Names().empty());
}

// Spaces around a name or type are ignored, which makes a blank entry the same as an empty one. A
// name may not start with a digit. The refusal also says which field gets the focus.
TEST(FBDVarPropPresenterTest, OkChecksNameAndType) {
    struct Case {
        const char* name;
        const char* type;
        const char* refusal;  // null: accepted
        int field;
    };
    const std::vector<Case> cases{
        {"Speed", "INT", nullptr, 0},
        {"  Speed ", " INT", nullptr, 0},
        {"   ", "INT", "不合法的实例名称!", fbdvarprop::kName},
        {"", "INT", "不合法的实例名称!", fbdvarprop::kName},
        {"9lives", "INT", "不合法的实例名称!", fbdvarprop::kName},
        {"Speed", "   ", "不合法的实例对象类型!", fbdvarprop::kType},
        {"Speed", "", "不合法的实例对象类型!", fbdvarprop::kType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.type);
        const auto refusal = CFBDVarPropPresenter::CheckOk(c.name, c.type);
        // Has to stop on a mismatch: below, a missing refusal would be dereferenced or a null text
        // compared.
        ASSERT_EQ(refusal.has_value(), c.refusal != nullptr);
        if (!refusal) continue;
        EXPECT_EQ(refusal->text, c.refusal);
        EXPECT_EQ(refusal->title, "Pelago错误!");
        EXPECT_TRUE(refusal->error);
        EXPECT_EQ(refusal->focusField, c.field);
    }
}

TEST(FBDVarPropPresenterTest, BoolSwitchAndTypeList) {
    EXPECT_TRUE(CFBDVarPropPresenter::ShowsBoolValue("BOOL"));
    EXPECT_FALSE(CFBDVarPropPresenter::ShowsBoolValue("INT"));
    // The comparison is case-sensitive.
    EXPECT_FALSE(CFBDVarPropPresenter::ShowsBoolValue("bool"));
    // Stops here on a wrong count, so front and back are not called on an empty list.
    ASSERT_EQ(CFBDVarPropPresenter::TypeNames().size(), 12u);
    EXPECT_EQ(CFBDVarPropPresenter::TypeNames().front(), "BOOL");
    EXPECT_EQ(CFBDVarPropPresenter::TypeNames().back(), "DATE");
}

}  // namespace
