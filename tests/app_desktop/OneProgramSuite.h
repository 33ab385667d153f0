#pragma once
// One running program for every case of a suite: started before the first
// case, ended after the last. `Suite` is the suite's own class, so that each
// suite has its own program; a suite that must see more than the start
// before its cases can run gives its own public `static bool ready(Program &)`.
#include <gtest/gtest.h>

namespace realprocess {

template <class Suite, class Program>
class OneProgramSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_app = new Program;
        if (!s_app->start() || !Suite::ready(*s_app)) {
            delete s_app;
            s_app = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete s_app;
        s_app = nullptr;
    }
    static bool ready(Program &) { return true; }
    void SetUp() override { ASSERT_NE(s_app, nullptr) << "vellumark did not start"; }

    static inline Program *s_app = nullptr;
};

}  // namespace realprocess
