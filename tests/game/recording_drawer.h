// A FrameDrawer that writes down every call, for checking what a frame draws
// and in which order.
#pragma once

#include "game/frame_drawer.h"
#include "game/game.h"

#include <cstdint>
#include <string>
#include <vector>

class RecordingDrawer : public FrameDrawer {
  public:
    struct PieceCell {
        std::int32_t column, row;
        float fallAccumulator;
        std::uint8_t colour;
    };

    std::vector<std::string> calls;        // "well", "board", "piece", "attract", "score"
    std::vector<PieceCell> cells;          // every drawPieceCell, in call order
    std::vector<Board> boardsDrawn;        // the board handed to each drawBoard
    std::vector<std::int32_t> scoresDrawn; // the score handed to each drawScorePanel

    void drawWell() override { calls.push_back("well"); }
    void drawBoard(const Board& board) override {
        calls.push_back("board");
        boardsDrawn.push_back(board);
    }
    void drawPieceCell(std::int32_t column, std::int32_t row, float fallAccumulator,
                       std::uint8_t colour) override {
        calls.push_back("piece");
        cells.push_back({column, row, fallAccumulator, colour});
    }
    void drawAttractScreen() override { calls.push_back("attract"); }
    void drawScorePanel(std::int32_t score) override {
        calls.push_back("score");
        scoresDrawn.push_back(score);
    }

    void clear() {
        calls.clear();
        cells.clear();
        boardsDrawn.clear();
        scoresDrawn.clear();
    }
};
