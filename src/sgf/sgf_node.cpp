#include "sgf/sgf_node.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string_view>
#include <type_traits>
#include <utility>

#include "util/input_file.h"
#include "util/log.h"
#include "util/number_text.h"

// Children are moved, never deep-copied, when a node's child list grows.
static_assert(std::is_nothrow_move_constructible_v<SgfNode>);

namespace {

bool is_blank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool is_upper(int c) {
    return c >= 'A' && c <= 'Z';
}

bool is_letter(int c) {
    return is_upper(c) || (c >= 'a' && c <= 'z');
}

// A value with the blanks around it taken off.
std::string_view trimmed(std::string_view value) {
    while (!value.empty() && is_blank(static_cast<unsigned char>(value.front()))) {
        value.remove_prefix(1);
    }
    while (!value.empty() && is_blank(static_cast<unsigned char>(value.back()))) {
        value.remove_suffix(1);
    }
    return value;
}

// The number a value holds when the whole value is one, blanks around it
// allowed; a decimal comma, as some records write komi, is the point it
// means.
template <typename Number>
std::optional<Number> decimal_value(const std::string& value) {
    std::string text(trimmed(value));
    std::replace(text.begin(), text.end(), ',', '.');
    return decimal_of_text<Number>(text);
}

// The size of an SZ value: "19", or "19:19" as the columns and rows of a
// square board; 0 for anything else, a board that is not square included.
int board_size_value(const std::string& value) {
    const std::size_t colon = value.find(':');
    const std::optional<int> columns = integer_of_text(trimmed(value.substr(0, colon)));
    if (!columns) return 0;
    if (colon == std::string::npos) return *columns;
    const std::optional<int> rows = integer_of_text(trimmed(value.substr(colon + 1)));
    return rows == columns ? *columns : 0;
}

// The komi of a KM value, none when it holds no number. Within the komi's
// range it is read as a float straight away: the shortest text of a komi
// then reads back to that very komi, which a detour through a double does
// not promise for every float.
std::optional<float> komi_value(const std::string& value) {
    const std::optional<double> komi = decimal_value<double>(value);
    if (!komi) return std::nullopt;
    if (std::fabs(*komi) >= KOMI_LIMIT) return clamp_komi(*komi);
    return decimal_value<float>(value);
}

// The index of an SGF coordinate letter: a-z are 0-25, A-Z are 26-51; any
// other character lies off every board.
int letter_index(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return 26 + c - 'A';
    return -1;
}

// A coordinate text as a vertex or PASS_MOVE on a board of size N.
int coordinate_to_vertex(const std::string& text, int size) {
    if (text.empty()) return PASS_MOVE;
    if (size < 20 && text == "tt") return PASS_MOVE;
    if (text.size() < 2) throw SgfError("Illegal SGF move");
    const int column = letter_index(text[0]);
    const int row_from_top = letter_index(text[1]);
    const int y = size - row_from_top;
    if (column < 0 || column >= size || row_from_top < 0 || y < 1 || y > size) {
        throw SgfError("Illegal SGF move");
    }
    return (column + 1) + y * (size + 2);
}

void skip_blanks(std::istream& in) {
    while (is_blank(in.peek())) in.get();
}

// The text of a value behind its "[": up to the next unescaped "]", a
// backslash taking the next character literally. False when the end of the
// text comes first: a value cut off there is not whole.
bool read_value(std::istream& in, std::string& value) {
    for (;;) {
        int c = in.get();
        if (c == std::istream::traits_type::eof()) return false;
        if (c == ']') return true;
        if (c == '\\') {
            c = in.get();
            if (c == std::istream::traits_type::eof()) return false;
        }
        value += static_cast<char>(c);
    }
}

bool holds_move(const SgfNode& node) {
    return node.first_value("B") != nullptr || node.first_value("W") != nullptr;
}

bool holds_setup(const SgfNode& node) {
    return node.first_value("AB") != nullptr || node.first_value("AW") != nullptr ||
           node.first_value("AE") != nullptr;
}

// The points a setup value names: one point, or every point of the rectangle
// between two corners written "aa:cc". An empty value and "tt" name none.
template <typename OnPoint>
void for_each_setup_point(const std::string& value, int size, OnPoint&& on_point) {
    const std::size_t colon = value.find(':');
    if (colon == std::string::npos) {
        const int vertex = coordinate_to_vertex(value, size);
        if (vertex != PASS_MOVE) on_point(vertex);
        return;
    }
    const int first = coordinate_to_vertex(value.substr(0, colon), size);
    const int last = coordinate_to_vertex(value.substr(colon + 1), size);
    if (first == PASS_MOVE || last == PASS_MOVE) throw SgfError("Illegal SGF move");
    const int width = size + 2;
    const int x1 = first % width, x2 = last % width;
    const int y1 = first / width, y2 = last / width;
    for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) {
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) on_point(x + y * width);
    }
}

// A stone or a pass; a stone on an occupied point is refused. Ko, superko
// and suicide are not tested.
void play_on(TrackedPosition& position, int color, int move) {
    if (move >= 0 && (move >= position.vertex_count || position.point_color[move] != EMPTY)) {
        throw SgfError("Illegal move");
    }
    position.play_and_track(color, move);
}

// The points a node's AE, AB and AW set, on a board of size.
std::vector<SetupPoint> setup_points(const SgfNode& node, int size) {
    std::vector<SetupPoint> points;
    bool named[MAX_VERTICES] = {};
    for (const auto& [id, setup_color] :
         {std::pair{"AE", EMPTY}, std::pair{"AB", BLACK}, std::pair{"AW", WHITE}}) {
        const auto [first, last] = node.properties.equal_range(id);
        // clang 14 lets no lambda capture a structured binding.
        const int color = setup_color;
        for (auto it = first; it != last; ++it) {
            for_each_setup_point(it->second, size, [&](int vertex) {
                // A point set twice in one node has no one colour.
                if (named[vertex]) throw SgfError("illegal setup");
                named[vertex] = true;
                points.push_back({vertex, color});
            });
        }
    }
    return points;
}

// The node's setup, then its move, then the side to move, on position: the
// tree's own or that of a game replaying the main line. The root's game
// properties are read before.
void apply_node(const SgfNode& node, bool is_root, TrackedPosition& position) {
    const bool setup = holds_setup(node);
    if (setup && !position.place_setup(setup_points(node, position.size))) {
        throw SgfError("illegal setup");
    }

    const int color = node.move_color();
    if (color != EMPTY) {
        // Read on the board being played on, a game's when one is replayed.
        play_on(position, color,
                coordinate_to_vertex(*node.first_value(color == BLACK ? "B" : "W"), position.size));
    }

    if (const std::string* pl = node.first_value("PL");
        pl != nullptr && (*pl == "B" || *pl == "W")) {
        position.set_side_to_move(*pl == "B" ? BLACK : WHITE);
    } else if (color == EMPTY && (is_root || setup)) {
        // A position set up without saying who plays next: the next move of
        // the record tells it, else a handicap means white.
        const int next = node.children.empty() ? EMPTY : node.children.front().move_color();
        if (next != EMPTY) {
            position.set_side_to_move(next);
        } else if (is_root) {
            position.set_side_to_move(position.handicap > 0 ? WHITE : BLACK);
        }
    }
    // The history ends with this very position, side to move included.
    position.full_hash_history.back() = position.full_hash;
}

// Read in blocks: a collection of tens of MB passes through in well under a
// second of reading.
constexpr std::size_t READ_BLOCK_BYTES = std::size_t{1} << 16;

}  // namespace

SgfGameReader::SgfGameReader(const std::string& path) : file_(open_regular_file(path)) {
    if (!file_) throw SgfError("Error opening file");
    buffer_.resize(READ_BLOCK_BYTES);
}

int SgfGameReader::get() {
    if (position_ == end_) {
        end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
        position_ = 0;
        if (end_ == 0) return EOF;
    }
    return static_cast<unsigned char>(buffer_[position_++]);
}

bool SgfGameReader::finish() {
    // Text outside any game (plain text, stray parentheses, binary noise)
    // is no record; a game cut off before its end is read as far as it goes.
    if (!game_opened_) throw SgfError("no game in file");
    const bool cut_off_game = !game_returned_ && !skipping_ && depth_ > 0;
    game_returned_ = true;
    return cut_off_game;
}

void SgfGameReader::refuse_beyond_bound(std::string& text) {
    if (text.size() <= MAX_SGF_GAME_BYTES) return;
    text.clear();
    // The rest of a game still open is passed over.
    skipping_ = depth_ > 0;
    game_returned_ = true;
    throw SgfTooLarge();
}

bool SgfGameReader::next(std::string& text) {
    text.clear();
    for (;;) {
        // Only the text of the game being read is kept.
        const bool kept = depth_ > 0 && !skipping_;
        if (in_value_) {
            // Inside a value only "]", "\\" and line feeds mean anything: the
            // run of other bytes before the next of them is taken whole.
            const char* const from = buffer_.data() + position_;
            const char* const last = buffer_.data() + end_;
            const char* stop = from;
            while (stop != last && *stop != ']' && *stop != '\\' && *stop != '\n') ++stop;
            if (kept) text.append(from, stop);
            position_ += static_cast<std::size_t>(stop - from);
            refuse_beyond_bound(text);
        }
        const int c = get();
        if (c == EOF) return finish();
        if (kept) text += static_cast<char>(c);
        if (c == '\n') ++line_;
        // Between games only a "(" can mean anything: a stray ")", a bracket
        // or a backslash there is text like any other, and the games after
        // it are read.
        if (depth_ == 0 && c != '(') continue;
        if (c == '\\') {
            const int escaped = get();
            if (escaped == EOF) return finish();
            if (kept) text += static_cast<char>(escaped);
        } else if (in_value_) {
            if (c == ']') in_value_ = false;
        } else if (c == '(') {
            if (depth_ == 0) {
                // A game opens with "(" and its root's ";", blanks allowed in
                // between; any other "(" outside a game opens nothing, and
                // what follows it is read as usual.
                int after;
                do {
                    after = get();
                } while (after != EOF && is_blank(after));
                if (after == EOF) return finish();
                if (after != ';') {
                    --position_;
                    continue;
                }
                game_opened_ = true;
            }
            ++depth_;
        } else if (c == ')') {
            if (--depth_ == 0) {
                if (!skipping_) {
                    refuse_beyond_bound(text);
                    game_returned_ = true;
                    return true;
                }
                skipping_ = false;
            }
        } else if (c == '[') {
            in_value_ = true;
        } else if (c == ']') {
            log_printf("Tag error on line %lld\n", line_);
        }
        refuse_beyond_bound(text);
    }
}

SgfGameCounts for_each_sgf_game(const std::string& path,
                                const std::function<void(const std::string&, std::size_t)>& use) {
    SgfGameReader reader(path);
    std::string text;
    SgfGameCounts counts;
    const auto refuse = [&counts](std::size_t index, const SgfError& error) {
        log_printf("Game %zu refused: %s\n", index + 1, error.what());
        ++counts.refused;
    };
    for (std::size_t index = 0;; ++index) {
        try {
            if (!reader.next(text)) {
                counts.games = index;
                return counts;
            }
        } catch (const SgfTooLarge& error) {
            refuse(index, error);
            continue;
        }
        try {
            use(text, index);
        } catch (const SgfError& error) {
            refuse(index, error);
        }
    }
}

std::size_t count_sgf_games(const std::string& path) {
    return for_each_sgf_game(path, [](const std::string&, std::size_t) {}).games;
}

namespace {

void read_sgf_nodes(std::istream& in, SgfNode& node, std::size_t& new_nodes) {
    constexpr int END = std::istream::traits_type::eof();
    // The node before each open "(", to continue from when its ")" comes:
    // the nesting lives here rather than on the call stack.
    std::vector<SgfNode*> open_variations;
    SgfNode* current = &node;
    std::size_t values = 0;
    // New nodes are copies of one fresh node: copying costs less than
    // starting a game in each.
    const SgfNode fresh;
    auto add_child = [&new_nodes, &fresh](SgfNode& parent) -> SgfNode& {
        if (++new_nodes > MAX_SGF_NODES) throw SgfTooLarge();
        return parent.append_child(fresh);
    };

    for (;;) {
        const int c = in.get();
        if (c == END) return;
        if (is_upper(c)) {
            std::string id(1, static_cast<char>(c));
            // Older records spell names out (AddBlack, KoMi): only the
            // capitals name the property.
            while (is_letter(in.peek())) {
                const int letter = in.get();
                if (is_upper(letter)) id += static_cast<char>(letter);
            }
            for (;;) {
                skip_blanks(in);
                if (in.peek() != '[') break;
                in.get();
                if (++values > MAX_SGF_PROPERTY_VALUES) throw SgfTooLarge();
                std::string value;
                // A record cut off inside a value is read up to that value.
                if (!read_value(in, value)) return;
                current->properties.emplace(id, std::move(value));
            }
        } else if (c == '[') {
            // A value whatever its name, or without one (a name of small
            // letters only names no property): skipped whole, so that no
            // bracket, parenthesis or property written in it is taken for
            // the record's own.
            std::string ignored;
            if (!read_value(in, ignored)) return;
        } else if (c == ';') {
            current = &add_child(*current);
        } else if (c == '(') {
            skip_blanks(in);
            if (in.peek() == ';') in.get();
            open_variations.push_back(current);
            current = &add_child(*current);
        } else if (c == ')') {
            if (open_variations.empty()) return;
            current = open_variations.back();
            open_variations.pop_back();
        }
    }
}

// A node's setup comes before its move, and a game starts from a position,
// not a move: so a node holding setup and a move, and a root holding a move,
// become two nodes, the second holding the move alone.
void split_moves_from_setup(SgfNode& root, std::size_t& new_nodes) {
    std::vector<SgfNode*> pending{&root};
    while (!pending.empty()) {
        SgfNode* node = pending.back();
        pending.pop_back();
        if (holds_move(*node) && (node == &root || holds_setup(*node))) {
            if (++new_nodes > MAX_SGF_NODES) throw SgfTooLarge();
            SgfNode move;
            for (const char* id : {"B", "W"}) {
                const auto [first, last] = node->properties.equal_range(id);
                move.properties.insert(first, last);
                node->properties.erase(first, last);
            }
            move.children = std::move(node->children);
            node->children.clear();
            node->children.push_back(std::move(move));
        }
        for (SgfNode& child : node->children) pending.push_back(&child);
    }
}

}  // namespace

void parse_sgf_tree(std::istream& in, SgfNode& node) {
    std::size_t new_nodes = 0;
    read_sgf_nodes(in, node, new_nodes);
    split_moves_from_setup(node, new_nodes);
}

SgfNode::SgfNode() {
    position.start_game(DEFAULT_BOARD_SIZE, DEFAULT_KOMI);
}

SgfNode::SgfNode(const SgfNode& other, ShallowCopy)
    : position(other.position), winner(other.winner), properties(other.properties) {}

SgfNode::SgfNode(const SgfNode& other) : SgfNode(other, ShallowCopy{}) {
    std::vector<std::pair<const SgfNode*, SgfNode*>> pending{{&other, this}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        // Reserved up front, so the addresses handed on stay valid.
        to->children.reserve(from->children.size());
        for (const SgfNode& child : from->children) {
            to->children.push_back(SgfNode(child, ShallowCopy{}));
            pending.emplace_back(&child, &to->children.back());
        }
    }
}

SgfNode& SgfNode::operator=(const SgfNode& other) {
    if (this != &other) *this = SgfNode(other);
    return *this;
}

SgfNode::~SgfNode() {
    // Each subtree is taken apart level by level, so destroying any node
    // meets only childless nodes.
    std::vector<std::vector<SgfNode>> pending;
    if (!children.empty()) pending.push_back(std::move(children));
    while (!pending.empty()) {
        std::vector<SgfNode> level = std::move(pending.back());
        pending.pop_back();
        for (SgfNode& child : level) {
            if (!child.children.empty()) pending.push_back(std::move(child.children));
        }
    }
}

std::string read_sgf_game(const std::string& path, std::size_t index) {
    SgfGameReader reader(path);
    std::string text;
    for (std::size_t skipped = 0; skipped < index; ++skipped) {
        try {
            if (!reader.next(text)) throw SgfError("SGF game index out of range");
        } catch (const SgfTooLarge&) {
            // Refused, but a game all the same.
        }
    }
    if (!reader.next(text)) throw SgfError("SGF game index out of range");
    return text;
}

void SgfNode::load_file(const std::string& path, std::size_t index) {
    load_text(read_sgf_game(path, index));
}

void SgfNode::load_root(const std::string& text) {
    std::istringstream in(text);
    parse_sgf_tree(in, *this);
    apply_own_properties(true);
}

void SgfNode::load_text(const std::string& text) {
    load_root(text);
    fill_descendants();
}

std::string SgfNode::load_text_up_to_damage(const std::string& text) {
    load_root(text);
    try {
        fill_descendants();
    } catch (const SgfTooLarge&) {
        throw;
    } catch (const SgfError& error) {
        // What was filled in before the damage stays.
        return error.what();
    }
    return {};
}

SgfNode& SgfNode::append_child(const SgfNode& node) {
    children.push_back(node);
    return children.back();
}

const std::string* SgfNode::first_value(const std::string& id) const {
    // lower_bound, since find may return any of several equal keys.
    auto it = properties.lower_bound(id);
    if (it == properties.end() || it->first != id) return nullptr;
    return &it->second;
}

int SgfNode::sgf_to_vertex(const std::string& text) const {
    return coordinate_to_vertex(text, position.size);
}

int SgfNode::move_for(int color) const {
    const std::string* text = first_value(color == BLACK ? "B" : "W");
    if (text == nullptr) return NO_MOVE;
    return sgf_to_vertex(*text);
}

void SgfNode::inherit_position(const TrackedPosition& parent) {
    // Room for the move about to be played, so the histories are not
    // reallocated at twice their size in every node of a long line.
    position.stones_hash_history.reserve(parent.stones_hash_history.size() + 1);
    position.full_hash_history.reserve(parent.full_hash_history.size() + 1);
    position = parent;
}

int SgfNode::move_color() const {
    const bool black = first_value("B") != nullptr;
    const bool white = first_value("W") != nullptr;
    if (black && white) throw SgfError("two moves in one node");
    return black ? BLACK : white ? WHITE : EMPTY;
}

void SgfNode::apply_game_properties() {
    bool sized = false;
    if (const std::string* gm = first_value("GM")) {
        if (*gm != "1") throw SgfError("SGF Game is not a Go game");
        if (first_value("SZ") == nullptr) properties.emplace("SZ", "19");
    }
    if (const std::string* sz = first_value("SZ")) {
        const int size = board_size_value(*sz);
        if (size < 2 || size > MAX_BOARD_SIZE) throw SgfError("Board size not supported.");
        position.start_game(size, DEFAULT_KOMI);
        sized = true;
    }
    // A KM or HA that holds no number says nothing: the game is read as one
    // without it.
    const std::string* km = first_value("KM");
    if (const std::optional<float> komi = km ? komi_value(*km) : std::nullopt) {
        const int handicap = position.handicap;
        position.start_game(sized ? position.size : DEFAULT_BOARD_SIZE, *komi);
        position.handicap = handicap;
    }
    if (const std::string* ha = first_value("HA")) {
        // The count enters the score: one beyond the stones a board can
        // hold would move it off the board's scale.
        const double count = std::trunc(decimal_value<double>(*ha).value_or(0.0));
        if (count < 0 || count > position.size * position.size) throw SgfError("bad handicap");
        position.handicap = static_cast<int>(count);
    }
}

void SgfNode::apply_own_properties(bool is_root) {
    if (is_root) apply_game_properties();

    const std::string* re = first_value("RE");
    if (re == nullptr) {
        winner = SGF_NO_RESULT;
    } else if (re->empty()) {
        winner = SGF_UNDECIDED;
    } else if (re->find("Time") != std::string::npos) {
        winner = SGF_NO_RESULT;
    } else if (re->starts_with("W+")) {
        winner = SGF_WHITE_WON;
    } else if (re->starts_with("B+")) {
        winner = SGF_BLACK_WON;
    } else {
        winner = SGF_UNDECIDED;
    }
    if (const std::string* gn = first_value("GN"); gn != nullptr && !gn->empty()) {
        if ((gn->starts_with("W+R") && winner == SGF_BLACK_WON) ||
            (gn->starts_with("B+R") && winner == SGF_WHITE_WON)) {
            winner = SGF_UNDECIDED;
            std::fputs("s", stderr);
        }
    }

    apply_node(*this, is_root, position);
}

void SgfNode::fill_descendants() {
    std::size_t history_entries = position.stones_hash_history.size();

    // Depth first, children in file order, each child filled completely
    // before its next sibling gets its position; the walk keeps its place in
    // each level here instead of on the call stack.
    struct Level {
        SgfNode* node;
        std::size_t next_child;
    };
    std::vector<Level> levels{{this, 0}};
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next_child == level.node->children.size()) {
            levels.pop_back();
            continue;
        }
        const SgfNode& parent = *level.node;
        SgfNode& child = level.node->children[level.next_child++];
        child.inherit_position(parent.position);
        try {
            child.apply_own_properties(false);
        } catch (const SgfError&) {
            // The failed node goes, and with it every node the walk has not
            // reached: later children of each level on the way down.
            levels.back().next_child -= 1;
            for (const Level& open : levels) {
                auto& siblings = open.node->children;
                siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(open.next_child),
                               siblings.end());
            }
            throw;
        }
        history_entries += child.position.stones_hash_history.size();
        if (history_entries > MAX_SGF_HISTORY_ENTRIES) throw SgfTooLarge();
        levels.push_back({&child, 0});
    }
}

Game SgfNode::game_after(int max_moves) const {
    Game game;
    static_cast<TrackedPosition&>(game) = position;
    game.rebase_history();

    std::size_t history_entries = game.stones_hash_history.size();
    const unsigned limit = static_cast<unsigned>(max_moves);
    unsigned moves = 0;
    for (const SgfNode* node = this; !node->children.empty();) {
        node = &node->children.front();
        // The move past the limit is not read: it may be the damage.
        if (holds_move(*node) && moves++ == limit) break;
        // Replayed by the rules that fill the tree, so that the game keeps
        // a snapshot of its own after every move.
        apply_node(*node, false, game);
        game.record_position();
        // A snapshot per move costs what a position per node costs the tree.
        history_entries += game.stones_hash_history.size();
        if (history_entries > MAX_SGF_HISTORY_ENTRIES) throw SgfTooLarge();
    }
    return game;
}
