#pragma once
// Step tables of the pieces on the 12 x 12 grid, {row step, column step},
// each in the order move generation walks them.
namespace orv::directions {

inline constexpr int KNIGHT_JUMPS[8][2] = {{2, -1}, {2, 1}, {1, -2}, {1, 2}, {-2, -1}, {-2, 1}, {-1, -2}, {-1, 2}};
inline constexpr int KING_STEPS[8][2] = {{1, 0}, {1, 1}, {1, -1}, {0, 1}, {0, -1}, {-1, 0}, {-1, -1}, {-1, 1}};
inline constexpr int BISHOP_RAYS[4][2] = {{1, -1}, {1, 1}, {-1, -1}, {-1, 1}};
inline constexpr int ROOK_RAYS[4][2] = {{1, 0}, {-1, 0}, {0, -1}, {0, 1}};
// A queen walks the rook rays first, then the bishop rays.
inline constexpr int QUEEN_RAYS[8][2] = {{1, 0}, {-1, 0}, {0, -1}, {0, 1}, {1, -1}, {1, 1}, {-1, -1}, {-1, 1}};
// QUEEN_RAYS as steps of a flat index over the 12 x 12 cells (row * 12 + col).
inline constexpr int RAY_STEP[8] = {
    QUEEN_RAYS[0][0] * 12 + QUEEN_RAYS[0][1], QUEEN_RAYS[1][0] * 12 + QUEEN_RAYS[1][1],
    QUEEN_RAYS[2][0] * 12 + QUEEN_RAYS[2][1], QUEEN_RAYS[3][0] * 12 + QUEEN_RAYS[3][1],
    QUEEN_RAYS[4][0] * 12 + QUEEN_RAYS[4][1], QUEEN_RAYS[5][0] * 12 + QUEEN_RAYS[5][1],
    QUEEN_RAYS[6][0] * 12 + QUEEN_RAYS[6][1], QUEEN_RAYS[7][0] * 12 + QUEEN_RAYS[7][1]};

}  // namespace orv::directions
