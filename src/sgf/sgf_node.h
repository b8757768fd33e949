#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/game.h"
#include "util/input_file.h"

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

// The most text one game may take in a file: far beyond any real record
// (the longest real games, commented, take a few hundred KB), and small
// enough that the text, its parsed properties and the stream the parser
// reads it from fit in the ~100 MB any record may cost.
constexpr std::size_t MAX_SGF_GAME_BYTES = std::size_t{8} << 20;

// A record beyond one of the bounds above. A collection skips it and goes
// on with the next game.
class SgfTooLarge : public SgfError {
  public:
    SgfTooLarge() : SgfError("SGF game too large") {}
};

// The games of an SGF file, read one at a time, so that only the game being
// read is held. A game's text starts behind its "(" and the root's ";" and
// ends with the game's ")"; text between games is skipped. A file without a
// complete game yields the text of the game it opens, as far as it goes.
class SgfGameReader {
  public:
    // Throws SgfError "Error opening file", also for anything but a regular
    // file.
    explicit SgfGameReader(const std::string& path);
    // The next game's text; false at the end of the file. Throws SgfTooLarge
    // as soon as a game's text goes beyond MAX_SGF_GAME_BYTES, and the next
    // call goes on behind that game. Throws SgfError "no game in file" when
    // the file ends with no game opened in it.
    bool next(std::string& text);

  private:
    int get();
    // At the end of the file: whether the text read holds a game cut off
    // there, which is returned when it is the file's only one.
    bool finish();
    // Throws SgfTooLarge once the text of the game being read is beyond the
    // bound, and passes over the rest of that game from then on.
    void refuse_beyond_bound(std::string& text);

    InputFile file_;
    std::vector<char> buffer_;
    std::size_t position_ = 0;
    std::size_t end_ = 0;
    bool game_opened_ = false;
    // Set once a game has been handed on or refused: a game cut off by the
    // end of the file is then not the file's only one.
    bool game_returned_ = false;
    // Set while the rest of a game refused as too large is passed over.
    bool skipping_ = false;
    bool in_value_ = false;
    long long depth_ = 0;
    long long line_ = 0;
};

// The games of a file that for_each_sgf_game went through, refused ones
// included, and how many of them were refused.
struct SgfGameCounts {
    std::size_t games = 0;
    std::size_t refused = 0;
};

// Hands every game text of the file at path to use, in file order, with its
// index from 0; a game refused, by the reader as too large or by use throwing
// SgfError, is skipped and logged. Throws the errors of SgfGameReader other
// than SgfTooLarge.
SgfGameCounts for_each_sgf_game(const std::string& path,
                                const std::function<void(const std::string&, std::size_t)>& use);
// The text of game index (from 0) of the file, reading no further than that
// game. Throws the errors of SgfGameReader, and SgfError "SGF game index out
// of range" when the file holds no such game.
std::string read_sgf_game(const std::string& path, std::size_t index);
// The number of games in the file, refused ones included; read as
// for_each_sgf_game reads, with the same errors.
std::size_t count_sgf_games(const std::string& path);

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

    // Loads game index (from 0) of the file into this new node, reading no
    // further than that game. Throws SgfError "SGF game index out of range"
    // when the file holds no such game.
    void load_file(const std::string& path, std::size_t index);
    // Parses one game text into this new node, interprets the root's
    // properties, then gives every descendant its position, depth first,
    // children in order. Throws SgfError "bad handicap" for an HA count
    // outside 0..N*N, "illegal setup" for a setup leaving a string without a
    // liberty or naming a point twice, "Illegal move" for a move on a stone.
    // A descendant that fails is cut off with every node not yet filled in,
    // so each node left holds its position.
    void load_text(const std::string& text);
    // Parses one game text into this new node and sets up the root alone:
    // all that game_after needs, so that damage past the moves it replays
    // is never met.
    void load_root(const std::string& text);
    // load_text for a game of a collection: a record damaged part way is
    // kept as far as its positions go, the tree cut at the node that fails
    // with everything not yet filled in, and the damage is returned (empty
    // for a whole record); a root that cannot be set up throws its SgfError,
    // and a record refused as too large throws SgfTooLarge.
    std::string load_text_up_to_damage(const std::string& text);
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
    // before the next move; a negative limit means no limit. The nodes
    // below the root are replayed from their properties, so only the root
    // needs to be set up; a node replayed fails as in load_text, and
    // a main line beyond MAX_SGF_HISTORY_ENTRIES throws SgfTooLarge.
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
    // The positions of every descendant, as load_text gives them; the
    // root's position is already set.
    void fill_descendants();
    void inherit_position(const TrackedPosition& parent);
};

// Parses properties and nodes from the stream into node and its new
// descendants, up to the ")" that closes node's sequence or the end of the
// stream; a value cut off by the end is dropped. A node holding setup and a
// move, and a root holding a move, become two nodes, the move in the second.
// Throws SgfTooLarge beyond MAX_SGF_NODES new nodes or MAX_SGF_PROPERTY_VALUES
// property values.
void parse_sgf_tree(std::istream& in, SgfNode& node);
