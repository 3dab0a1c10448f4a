// The end of the process while a job thread still runs.
#include <cstdlib>
#include <iostream>

#include <gtest/gtest.h>

#include "core/jobs.h"
#include "i18n/i18n.h"
#include "main/program.h"

namespace launcher::testing {
namespace {

// A static whose destructor would make the process fail, standing for the tables a job may be using.
struct StaticInUse {
    ~StaticInUse() { std::abort(); }
};

TEST(EndProcessDeathTest, EndsWithoutStaticDestructorsAfterFlushing) {
    EXPECT_EXIT(
        {
            static StaticInUse in_use;
            (void)core::spawn_job([] {
                for (;;) (void)i18n::tr("Play");
            });
            std::clog << "printed before the end";
            launcher::end_process(0);
        },
        ::testing::ExitedWithCode(0), "printed before the end");
}

}  // namespace
}  // namespace launcher::testing
