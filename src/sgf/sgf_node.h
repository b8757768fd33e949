#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/game.h"

// Every reading failure: the file, the game text or a move cannot be used.
// The message is the one the GTP reply and the tools show.
class SgfError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Result codes of SgfNode::winner.
constexpr std::uint8_t SGF_BLACK_WON = 0;
constexpr std::uint8_t SGF_WHITE_WON = 1;
constexpr std::uint8_t SGF_NO_RESULT = 2;
constexpr std::uint8_t SGF_UNDECIDED = 3;

// Every node carries a whole position and its hash histories, so a tree costs
// about 11 KB per node plus 16 bytes per history entry summed over all nodes,
// which grows with the square of the main line's length; the game replayed
// from it costs as much again. A record beyond these bounds is refused with
// "SGF game too large" as soon as the parse or the positions reach them,
// before anything beyond is built: the node bound keeps a tree's positions
// under about 23 MB, the history bound its histories under about 8.5 MB
// (a main line of about 1,000 moves), the value bound its properties under
// about 10 MB, so that any record loads or is refused within about 100 MB.
// The longest real games run to about 400 moves.
constexpr std::size_t MAX_SGF_NODES = 2000;
constexpr std::size_t MAX_SGF_HISTORY_ENTRIES = std::size_t{1} << 19;
constexpr std::size_t MAX_SGF_PROPERTY_VALUES = 100000;

// The texts of the games in an SGF file: each starts behind its game's "("
// and the root's ";" and ends with the game's ")". Reading stops once more
// than stop_after games are complete. A file without a complete game yields
// the text of the game it opens, as far as it goes. Throws SgfError "Error
// opening file", also for anything but a regular file, and "no game in file"
// when no game opens in it.
std::vector<std::string> split_sgf_games(const std::string& path, std::size_t stop_after);

// One node of an SGF game tree. A node owns its subtree; copying, destroying
// and filling a tree take no more stack however deep it is.
struct SgfNode {
    // The position after this node's setup, then its move.
    TrackedPosition position;
    std::uint8_t winner = SGF_UNDECIDED;
    // The first child continues the main line; later children are variations.
    std::vector<SgfNode> children;
    // Several values of one identifier keep their file order.
    std::multimap<std::string, std::string> properties;

    // An empty DEFAULT_BOARD_SIZE board with DEFAULT_KOMI, no children, no
    // properties, winner undecided.
    SgfNode();
    SgfNode(const SgfNode& other);
    SgfNode(SgfNode&& other) noexcept = default;
    SgfNode& operator=(const SgfNode& other);
    SgfNode& operator=(SgfNode&& other) noexcept = default;
    ~SgfNode();

    // Loads game index (from 0) of the file into this new node. Throws
    // SgfError "SGF game index out of range" when the file holds no such game.
    void load_file(const std::string& path, std::size_t index);
    // Parses one game text into this new node and fills in every position.
    void load_text(const std::string& text);
    // Interprets this root's properties, then gives every descendant its
    // position, depth first, children in order. Throws SgfError "bad
    // handicap" for an HA count outside 0..N*N, "illegal setup" for a setup
    // leaving a string without a liberty or naming a point twice, "Illegal
    // move" for a move on a stone.
    void apply_properties();
    SgfNode& append_child(const SgfNode& node);

    // The first "B" (BLACK) or "W" (WHITE) value as a move code; NO_MOVE
    // when the node has none.
    int move_for(int color) const;
    // The colour of the node's move, or EMPTY when it holds none. Throws
    // SgfError "two moves in one node" when it holds a move of each colour.
    int move_color() const;
    // A coordinate text on this node's board: a vertex or PASS_MOVE.
    int sgf_to_vertex(const std::string& text) const;

    // A new game with a fresh clock at this root's position and the main
    // line replayed up to max_moves moves, with the setup of every node
    // before the next move; a negative limit means no limit.
    Game game_after(int max_moves) const;

    // The first value of an identifier, or null when the node has none.
    const std::string* first_value(const std::string& id) const;

  private:
    struct ShallowCopy {};
    SgfNode(const SgfNode& other, ShallowCopy);

    // The root's game properties: game, size, komi and handicap.
    void apply_game_properties();
    // Setup, then the move, then the side to move.
    void apply_own_properties(bool is_root);
    void inherit_position(const TrackedPosition& parent);
};

// Parses properties and nodes from the stream into node and its new
// descendants, up to the ")" that closes node's sequence or the end of the
// stream; a value cut off by the end is dropped. A node holding setup and a
// move, and a root holding a move, become two nodes, the move in the second. Throws SgfError "SGF
// game too large" beyond MAX_SGF_NODES new nodes or MAX_SGF_PROPERTY_VALUES property values.
void parse_sgf_tree(std::istream& in, SgfNode& node);
