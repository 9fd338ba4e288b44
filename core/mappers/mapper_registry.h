// Which board serves a cartridge: rows of (iNES mapper number, NES 2.0
// submapper, name, creator). Every family file ends with its own rows in one
// Mapper_Family, which joins the registry as the program starts; nothing else
// names a board. A new board is a new row in its family's file, or a new file.
#pragma once

#include <cstddef>
#include <new>
#include <span>

#include "core/mappers/nes_mapper.h"

// The submapper of a row that serves every submapper of its number that no
// row of its own names.
constexpr int any_submapper = -1;

struct mapper_row_t {
    int number;       // iNES mapper number
    int submapper;    // 0-15, or any_submapper
    const char* name; // the board's or chip's usual name, for a search and for messages
    // A new board for the cartridge's submapper, null when it cannot be
    // allocated.
    Nes_Mapper* (*create)(int submapper);
};

// The rows of one family file. Defined at namespace scope, it joins the
// registry before main runs. The family's objects must be linked whole into
// every program (the build does that for core/mappers/): a family that is
// never linked is never asked.
class Mapper_Family {
public:
    template <std::size_t n>
    explicit Mapper_Family(const mapper_row_t (&rows)[n]) : Mapper_Family(rows, n) {}
    Mapper_Family(const Mapper_Family&) = delete;
    Mapper_Family& operator=(const Mapper_Family&) = delete;

    std::span<const mapper_row_t> rows() const { return {rows_, count_}; }
    const Mapper_Family* next() const { return next_; }

    // The families that have joined, the last to join first.
    static const Mapper_Family* first();

private:
    Mapper_Family(const mapper_row_t* rows, std::size_t count);

    const mapper_row_t* rows_;
    std::size_t count_;
    const Mapper_Family* next_;
};

// The row that serves number and submapper: the row naming that submapper,
// else the number's any_submapper row; null when neither exists.
const mapper_row_t* find_mapper_row(int number, int submapper);

// The creator of a board built from constant arguments, for rows whose board
// does not depend on the submapper.
template <class Board, auto... args> Nes_Mapper* new_board(int) {
    return new (std::nothrow) Board(args...);
}
