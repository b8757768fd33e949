#pragma once

#include <functional>
#include <string>

#include "board/game.h"
#include "search/search_node.h"
#include "util/log.h"

// The harvesting tool: searches positions 7 moves apart, walking back from
// the end of every game of a collection, and keeps each game whose searched
// position the engine judges clearly won or clearly lost for black as a
// position file for the tuning tool.

// Moves between two judged positions of a game.
constexpr int SPLIT_STEP = 7;
// Main-line nodes (the root included) a game needs: with fewer than 16 moves
// the first judged position would lie before move 9.
constexpr int SPLIT_MIN_NODES = 17;
// Main-line moves replayed from a record.
constexpr int SPLIT_MAX_MOVES = 999;

// The games of a collection counted by parentheses, as the tool counts them:
// a game ends at each ")" closing depth 1, parentheses inside property values
// included, and a ")" outside any game is skipped; "\" hides the next byte,
// and a run of bytes with the high bit set hides the byte after it. -1 unless
// the file is a regular file that opens.
int count_games_by_parentheses(const std::string& path);

enum class SplitDecision { WIN, LOSS, SKIP, UNDECIDED };

// What a judged score (black's view, -1 for none) decides: clearly won,
// clearly lost, too close to keep, or not yet known.
SplitDecision decide_split(float score);

// The score of the first child of a searched root after the choice sort,
// black's view: its winrate mixed with its value-network mean by the stones
// on the board when it was made; -1 without a child with visits and value
// evaluations.
float judged_score(const SearchNode& root);

// Scores the game's current position, black's view (-1 for none).
using PositionJudge = std::function<float(Game& game)>;

// One search with AVOID_PASS for the side to move; the move is not played.
float search_and_judge(Game& game);

// Judges the game text's main line from its end, game_number counting from 1
// in the collection, and writes the position file when a judgement decides.
// A game that cannot be read gets a diagnostic line.
void split_game(const std::string& game_text, int game_number, const PositionJudge& judge);

// The command over the collection at path: the failure "Error opening file",
// or every game judged in turn and the empty success.
void run_genesplit(const CommandId& id, const std::string& path, const PositionJudge& judge);
