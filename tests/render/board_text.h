// Boards for the drawing tests, written as they look in the well.
//
//     boardFromRows({
//         "3.........",
//         "11..4....7",
//     });
//
// Each string is one row of ten columns, left to right: '.' is an empty
// cell, '1' to '7' a cell of that colour value. The rows are given top to
// bottom and stand on the floor: the last string is row 21, the one before
// it row 20, and so on; every row above them is empty.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "game/game.h"

inline Board boardFromRows(std::initializer_list<std::string_view> rows) {
    Board board{};
    if (rows.size() > static_cast<std::size_t>(kRows)) {
        ADD_FAILURE() << "boardFromRows: " << rows.size() << " rows, the well has " << kRows;
        return board;
    }
    int row = kRows - static_cast<int>(rows.size());
    for (std::string_view text : rows) {
        if (text.size() != static_cast<std::size_t>(kColumns)) {
            ADD_FAILURE() << "boardFromRows: row " << row << " \"" << text << "\" is not "
                          << kColumns << " cells wide";
        }
        for (int column = 0; column < kColumns && column < static_cast<int>(text.size());
             ++column) {
            const char c = text[static_cast<std::size_t>(column)];
            if (c >= '1' && c <= '7') {
                board[boardIndex(column, row)] = static_cast<std::uint8_t>(c - '0');
            } else if (c != '.') {
                ADD_FAILURE() << "boardFromRows: row " << row << " column " << column << " is '"
                              << c << "', not '.' or 1..7";
            }
        }
        ++row;
    }
    return board;
}
