// Block files with snapshots from untrusted bytes: walks the whole tree, reads
// every "NESS" group into a snapshot, and checks that writing a snapshot read
// back from its own output gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "io/block_file.h"
#include "io/snapshot.h"

namespace {

// The && chain of calls stops at the first error, so their order is the file's order. The first
// close_group ends the NESS group, the second the outer one that begin opened.
std::vector<uint8_t> written(const Nes_Snapshot& s) {
    Mem_File_Writer mem;
    Nes_File_Writer out;
    if (out.begin(mem, nes_tag("NMOV")) || out.open_group(nes_tag("NESS")) ||
        write_snapshot(s, out) || out.close_group() || out.close_group())
        std::abort();
    return mem.bytes();
}

// Expects the reader at the start of a NESS group and leaves it past that group's end, so the
// caller's walk goes on at the outer depth.
emu_error_t read_group(Nes_File_Reader& in, Nes_Snapshot& s) {
    in.descend_group();
    // The test comes last because right after the descent the current block is still the group's
    // beginning.
    do {
        if (emu_error_t err = read_snapshot(s, in)) return err;
    } while (in.block_kind() != Nes_File_Reader::group_end);
    return in.ascend_group();
}

void check_round_trip(const Nes_Snapshot& s) {
    std::vector<uint8_t> first = written(s);
    Mem_File_Reader mem(first.data(), int32_t(first.size()));
    Nes_File_Reader in;
    Nes_Free_Snapshot again;
    if (in.begin(mem) || in.advance_block() || !in.at_group(nes_tag("NESS")) ||
        read_group(in, again))
        std::abort();
    // Compares two outputs of the writer, not the input, which may encode the same snapshot
    // differently.
    if (written(again) != first) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    Mem_File_Reader mem(data, int32_t(size));
    Nes_File_Reader in;
    if (in.begin(mem)) return 0;
    Nes_Free_Snapshot snapshot;
    // Ascending out of the outermost group takes the depth below zero, which ends the walk.
    while (in.depth() >= 0) {
        if (in.advance_block()) return 0;
        if (in.at_group(nes_tag("NESS"))) {
            // One snapshot serves every group, so fields from an earlier one must not linger.
            snapshot.clear();
            if (read_group(in, snapshot)) return 0;
            check_round_trip(snapshot);
        } else if (in.block_kind() == Nes_File_Reader::group_end) {
            if (in.ascend_group()) return 0;
        } else if (in.block_kind() == Nes_File_Reader::group_begin) {
            in.descend_group();
        }
    }
    return 0;
}
