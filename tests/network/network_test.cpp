/*
 * Checks the network front end: the temperature softmax, evaluation off 19x19, the shape and order
 * of the policy list, exact zeros on a ladder escape point, and ALL_SYMMETRIES as the mean of the
 * eight single-symmetry results. Every test that evaluates calls prepare_networks first, so
 * settings and backend are set up once before any forward pass.
 */
#include "network/network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "network/backend.h"
#include "network/input_planes.h"
#include "network/net_fixture.h"

namespace {

// Seven rows cover board rows 7 to 1: black E5 is hemmed in by white D5, E6 and F5, with white F4
// diagonal to it, leaving E4 as its one liberty; the ladder test expects E4 to get exactly 0.
const std::vector<std::string> LADDER = {
    ". . . . . . .", ". . . . O . .", ". . . O X O .", ". . . . . O .",
    ". . . . . . .", ". . . . . . .", ". . . . . . .",
};

// Four rows on board rows 4 to 1: black B3, C3 and D2, white C4, D3 and C2, so some points are
// occupied.
const std::vector<std::string> STONES = {
    ". . O . .",
    ". X X O .",
    ". . O X .",
    ". . . . .",
};

// Lists hold empty points only, so this sum falls below 1 once stones take a share of the softmax.
float sum_of(const std::vector<ScoredMove>& moves) {
    float sum = 0.0f;
    for (const ScoredMove& move : moves) sum += move.probability;
    return sum;
}

}  // namespace

TEST(Softmax, EqualInputsAndTemperature) {
    const std::vector<float> equal(361, 3.25f);
    std::vector<float> out(361);
    softmax_with_temperature(equal.data(), out.data(), 361, 0.62f);
    // Equal logits stay equal after any scaling, so every cell gets 1/361 whatever the
    // temperature.
    for (float p : out) EXPECT_FLOAT_EQ(p, 1.0f / 361.0f);

    std::vector<float> logits(361);
    // Logits cycle from 0.00 to 0.36 in steps of 0.01 every 37 cells, a spread the temperature can
    // sharpen or flatten.
    for (int i = 0; i < 361; ++i)
        logits[static_cast<std::size_t>(i)] = 0.01f * static_cast<float>(i % 37);
    std::vector<float> cold(361);
    std::vector<float> warm(361);
    std::vector<float> hot(361);
    softmax_with_temperature(logits.data(), cold.data(), 361, 0.1f);
    softmax_with_temperature(logits.data(), warm.data(), 361, 1.0f);
    softmax_with_temperature(logits.data(), hot.data(), 361, 10.0f);
    for (const auto* p : {&cold, &warm, &hot}) {
        EXPECT_NEAR(std::accumulate(p->begin(), p->end(), 0.0), 1.0, 1e-5);
    }
    const float top_cold = *std::max_element(cold.begin(), cold.end());
    const float top_warm = *std::max_element(warm.begin(), warm.end());
    const float top_hot = *std::max_element(hot.begin(), hot.end());
    // Lower temperature widens the gaps between scaled logits, so the top probability falls as
    // temperature rises; even at 10 the 0.036 spread keeps it above uniform.
    EXPECT_GT(top_cold, top_warm);
    EXPECT_GT(top_warm, top_hot);
    EXPECT_GT(top_hot, 1.0f / 361.0f);
}

TEST(Evaluation, OnlyNineteenByNineteen) {
    prepare_networks();
    for (int size : {9, 13}) {
        Position position;
        position.set_size_and_rehash(size);
        for (int mode : {0, 1, 2, 5}) {
            // Off 19x19 no network runs: the value is 0.5 and the policy list is empty in every
            // mode tried.
            EXPECT_EQ(evaluate_value_net(position, mode), 0.5f) << size << " mode " << mode;
            EXPECT_TRUE(
                evaluate_policy_net(position, mode, mode == GIVEN_SYMMETRY ? 0 : -1).empty());
        }
    }
}

TEST(Evaluation, PolicyListsTheEmptyPointsInGridOrder) {
    prepare_networks();
    const Position empty = corner_position({}, BLACK);
    const std::vector<ScoredMove> all = evaluate_policy_net(empty, GIVEN_SYMMETRY, 0);
    ASSERT_EQ(all.size(), 361u);
    // Entry 60 is grid row 3, column 3 (3*19+3), and its bordered vertex is 4*21+4 = 88, D4, so
    // grid row 0 is board row 1; entry 72 = 3*19+15 gives 4*21+16 = 100, Q4.
    EXPECT_EQ(all[60].vertex, 88);   // D4
    EXPECT_EQ(all[72].vertex, 100);  // Q4
    EXPECT_NEAR(sum_of(all), 1.0f, 1e-4f);

    const Position position = corner_position(STONES, WHITE);
    const std::vector<ScoredMove> moves = evaluate_policy_net(position, RANDOM_SYMMETRY, -1);
    ASSERT_EQ(moves.size(), static_cast<std::size_t>(position.empty_count));
    for (std::size_t k = 0; k < moves.size(); ++k) {
        EXPECT_EQ(position.point_color[moves[k].vertex], EMPTY);
        EXPECT_GT(moves[k].vertex, 0);
        if (k > 0) {
            EXPECT_LT(moves[k - 1].vertex, moves[k].vertex);
        }
    }
    // Occupied points took part in the softmax.
    EXPECT_LT(sum_of(moves), 1.0f);
}

TEST(Evaluation, LadderEscapePointsGetExactlyZero) {
    prepare_networks();
    const Position position = corner_position(LADDER, BLACK);
    const int e4 = vertex_of(19, "E4");
    for (int mode : {GIVEN_SYMMETRY, ALL_SYMMETRIES}) {
        // Symmetry 3 is passed in both modes; E4 must be exactly 0 while every other listed point
        // stays positive.
        const std::vector<ScoredMove> moves = evaluate_policy_net(position, mode, 3);
        for (const ScoredMove& move : moves) {
            if (move.vertex == e4) {
                EXPECT_EQ(move.probability, 0.0f);
            } else {
                EXPECT_GT(move.probability, 0.0f);
            }
        }
    }
}

TEST(Evaluation, AllSymmetriesIsTheMeanOfTheEight) {
    prepare_networks();
    const Position position = corner_position(STONES, BLACK);

    // Sums symmetries 0 to 7 entry by entry, after checking every list has the same vertices in
    // the same order.
    std::vector<ScoredMove> mean = evaluate_policy_net(position, GIVEN_SYMMETRY, 0);
    for (int s = 1; s < 8; ++s) {
        const std::vector<ScoredMove> one = evaluate_policy_net(position, GIVEN_SYMMETRY, s);
        ASSERT_EQ(one.size(), mean.size());
        for (std::size_t k = 0; k < one.size(); ++k) {
            ASSERT_EQ(one[k].vertex, mean[k].vertex);
            mean[k].probability += one[k].probability;
        }
    }
    const std::vector<ScoredMove> all = evaluate_policy_net(position, ALL_SYMMETRIES, -1);
    const std::vector<ScoredMove> other_mode = evaluate_policy_net(position, 5, -1);
    ASSERT_EQ(all.size(), mean.size());
    ASSERT_EQ(other_mode.size(), mean.size());
    for (std::size_t k = 0; k < all.size(); ++k) {
        // Mode 5 must match ALL_SYMMETRIES bit for bit.
        EXPECT_FLOAT_EQ(all[k].probability, mean[k].probability * 0.125f);
        EXPECT_EQ(other_mode[k].probability, all[k].probability);
        EXPECT_EQ(other_mode[k].vertex, all[k].vertex);
    }

    InputPlanes planes;
    fill_value_planes(position, planes);
    float value_sum = 0.0f;
    for (int s = 0; s < 8; ++s) value_sum += backend_forward_value(planes, s);
    const float value = evaluate_value_net(position, ALL_SYMMETRIES);
    EXPECT_FLOAT_EQ(value, value_sum * 0.125f);
    EXPECT_EQ(evaluate_value_net(position, 5), value);
    // evaluate_value_net takes no symmetry index, so GIVEN_SYMMETRY evaluates symmetry 0.
    EXPECT_EQ(evaluate_value_net(position, GIVEN_SYMMETRY), backend_forward_value(planes, 0));
    EXPECT_GT(value, 0.0f);
    EXPECT_LT(value, 1.0f);
}
