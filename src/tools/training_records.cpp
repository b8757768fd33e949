/*
 * Writes training record files: the constructor opens an atomic file and writes the header,
 * write_policy and write_value pack a four-byte target, and write_record packs the planes one bit
 * per entry and appends the record. finish_together then commits every writer's file together, and
 * any failure throws std::runtime_error.
 */
#include "tools/training_records.h"

#include <array>
#include <cstring>
#include <stdexcept>

namespace {

// Little-endian: byte i takes bits 8i to 8i+7, so 0x01020304 is written as 04 03 02 01.
void put_u32(unsigned char* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

}  // namespace

RecordWriter::RecordWriter(const std::string& path, RecordKind kind) : path_(path), file_(path) {
    if (!file_.ok()) {
        throw std::runtime_error("cannot create " + path);
    }
    unsigned char header[16];
    std::memcpy(header, "VNTR", 4);
    put_u32(header + 4, RECORD_FORMAT_VERSION);
    put_u32(header + 8, static_cast<std::uint32_t>(kind));
    put_u32(header + 12, RECORD_BYTES);
    file_.write(header, sizeof header);
}

void RecordWriter::finish_together(const std::vector<RecordWriter*>& writers) {
    std::vector<AtomicFile*> files;
    for (RecordWriter* writer : writers) files.push_back(&writer->file_);
    if (!AtomicFile::commit_together(files)) {
        throw std::runtime_error("cannot write the record files");
    }
}

void RecordWriter::write_policy(const InputPlanes& planes, int cell, int move_number) {
    unsigned char target[4];
    // The cell goes in the low 16 bits and the move number in the high 16, so cell 60 at move 5
    // gives 0x0005003C. Both values must fit in 16 bits.
    put_u32(target,
            static_cast<std::uint32_t>(cell) | (static_cast<std::uint32_t>(move_number) << 16));
    write_record(planes, target);
}

void RecordWriter::write_value(const InputPlanes& planes, float value_target) {
    std::uint32_t bits;
    // Copies the float's bits unchanged rather than converting its value.
    std::memcpy(&bits, &value_target, 4);
    unsigned char target[4];
    put_u32(target, bits);
    write_record(planes, target);
}

void RecordWriter::write_record(const InputPlanes& planes, const unsigned char target[4]) {
    // Starts at zero so that only the set plane entries need to turn bits on.
    std::array<unsigned char, RECORD_BYTES> record{};
    for (int p = 0; p < INPUT_PLANE_COUNT; ++p) {
        for (int i = 0; i < NET_CELLS; ++i) {
            if (planes[p][i]) {
                const int bit = p * NET_CELLS + i;
                record[bit / 8] |= static_cast<unsigned char>(1u << (bit % 8));
            }
        }
    }
    std::memcpy(record.data() + PLANE_BYTES, target, 4);
    file_.write(record.data(), record.size());
    if (!file_.ok()) {
        throw std::runtime_error("cannot write " + path_);
    }
    ++count_;
}
