#pragma once
// A clean compiler state for each test: a recording sink and fresh id
// counters bound, everything reset afterwards.

#include <gtest/gtest.h>

#include "compiler/CompilerState.h"
#include "compiler/IdCounters.h"
#include "support/RecordingSink.h"

namespace plc::test {

class CompilerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        CompilerState::Instance().Reset();
        SetOutputSink(&sink);
        CompilerState::Instance().UseIdCounters(&counters);
    }
    void TearDown() override { CompilerState::Instance().Reset(); }

    RecordingSink sink;
    CIdCounters counters;
};

}  // namespace plc::test
