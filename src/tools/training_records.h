#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "network/input_planes.h"
#include "util/atomic_file.h"

// A training record file: a 16-byte header ("VNTR", format version, record
// kind, record size, each a little-endian 32-bit word) followed by records
// of RECORD_BYTES bytes. A record holds the 32 planes as 11,552 bits (bit
// p * 361 + i of the planes at byte j / 8, bit j % 8 for j = that number)
// and then a 4-byte target: for policy records the played move's cell
// index r * 19 + c and the move number, two 16-bit words; for value records
// the value target as a 32-bit float.
enum class RecordKind : std::uint32_t { policy = 0, value = 1 };

constexpr std::uint32_t RECORD_FORMAT_VERSION = 1;
constexpr int PLANE_BYTES = INPUT_PLANE_COUNT * NET_CELLS / 8;
constexpr int RECORD_BYTES = PLANE_BYTES + 4;

// The file appears at its path, replacing what was there, only when
// finish_together() succeeds; a writer that fails or is dropped before leaves
// the path as it was. Every failure throws std::runtime_error.
class RecordWriter {
  public:
    RecordWriter(const std::string& path, RecordKind kind);

    void write_policy(const InputPlanes& planes, int cell, int move_number);
    void write_value(const InputPlanes& planes, float target);
    // Completes the files of the writers and only then puts them in place,
    // so that either all of them replace their paths or none does.
    static void finish_together(const std::vector<RecordWriter*>& writers);
    long long count() const { return count_; }

  private:
    void write_record(const InputPlanes& planes, const unsigned char target[4]);

    std::string path_;
    AtomicFile file_;
    long long count_ = 0;
};

// The network cell of a vertex of a 19x19 board.
inline int vertex_to_cell(int vertex) {
    return (vertex / (NET_BOARD_SIZE + 2) - 1) * NET_BOARD_SIZE +
           (vertex % (NET_BOARD_SIZE + 2) - 1);
}
