// The unit tests' main. The settings, the transposition table and the
// ownership statistics are process-wide and written by the code under test,
// so every test starts from them as a fresh process has them: the tests pass
// one by one, all in one process, and in any order.
#include <gtest/gtest.h>

#include "board/owner_stats.h"
#include "frontend/startup.h"
#include "search/transposition_table.h"

namespace {

class FreshProcessState : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        set_default_settings();
        TranspositionTable::instance().clear();
        OwnerStats::reset_all();
    }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessState);
    return RUN_ALL_TESTS();
}
