#pragma once

// Hand-built search trees for the search tests.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "board/board_fixture.h"
#include "board/playout_pattern_table.h"
#include "frontend/startup.h"
#include "network/network.h"
#include "search/move_predictor.h"
#include "search/search_node.h"
#include "util/settings.h"

// Every search test starts from the program's defaults, quiet, with the CPU
// build's thresholds unless it sets others. The process-wide tables are made
// on the main thread before any search thread runs, as start-up does.
class SearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        set_default_settings();
        quiet_mode = true;
        thread_count = 1;
        PriorWeights::instance();
        ensure_playout_patterns();
        ensure_networks_ready();
    }
};

// A root owning its children; frees them when it goes.
struct TestTree {
    SearchNode root;

    ~TestTree() { root.delete_subtree(); }

    // Appends a child at the end of the list.
    SearchNode* add(int move, float prior, int visits = 0, float black_winrate = 0.0f) {
        auto* child = new SearchNode();
        child->move = move;
        child->prior = prior;
        child->visits = visits;
        child->black_result_sum = static_cast<double>(black_winrate) * visits;
        if (tail == nullptr) {
            root.first_child.store(child);
        } else {
            tail->next_sibling.store(child);
        }
        tail = child;
        return child;
    }

    std::vector<int> moves() const {
        std::vector<int> list;
        for (SearchNode* c = root.child(); c != nullptr; c = c->sibling()) list.push_back(c->move);
        return list;
    }

  private:
    SearchNode* tail = nullptr;
};
