#pragma once
// StrongWeights: the weights of the strong evaluation (strong_eval.h), one
// middlegame and one endgame value per term, in centipawns.
//
// A term is one feature the evaluation counts (a pawn on the board, a
// knight on c3, a rook with 9 safe squares, an isolated pawn...). The
// evaluation is linear in the weights: both phase sums are the sum over
// terms of (White's count - Black's count) x weight, which is what lets the
// evaluation trace hand a tuner exact gradients.
//
// The weight file (strong-weights.txt) holds every term once, one line
//   NAME MG EG
// per term, '#' remarks and blank lines allowed, the name and the two
// integers separated by blanks. The reader refuses the whole file on any
// fault and names the line: an unknown, repeated or missing name, a value
// that is no integer or lies beyond STRONG_WEIGHT_BOUND, an over-long line,
// a control byte or a byte outside ASCII.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

struct Score {
  int32_t mg = 0;
  int32_t eg = 0;
  constexpr Score& operator+=(Score o) {
    mg += o.mg;
    eg += o.eg;
    return *this;
  }
  constexpr Score& operator-=(Score o) {
    mg -= o.mg;
    eg -= o.eg;
    return *this;
  }
  friend constexpr Score operator*(Score s, int n) { return {s.mg * n, s.eg * n}; }
  friend constexpr bool operator==(Score a, Score b) = default;
};

// The terms, in file order. A table term (piece-square, mobility, by rank)
// is its first index; its entries follow.
namespace term {
// Piece-square tables are folded left-right (files a-d stand for e-h as
// well) and read from the owner's side: index rank x 4 + folded file. The
// pawn table has ranks 2-7 only.
inline constexpr int PST_PAWN_SQUARES = 24;
inline constexpr int PST_PIECE_SQUARES = 32;
// Shelter and storm: by the rank of the pawn counted from the king's side
// (index 0: no pawn on the file, 1..6: ranks 2..7).
inline constexpr int PAWN_RANKS = 7;

enum : int {
  MATERIAL = 0,                                   // pawn, knight, bishop, rook, queen
  PST_PAWN = MATERIAL + 5,
  PST_KNIGHT = PST_PAWN + PST_PAWN_SQUARES,
  PST_BISHOP = PST_KNIGHT + PST_PIECE_SQUARES,
  PST_ROOK = PST_BISHOP + PST_PIECE_SQUARES,
  PST_QUEEN = PST_ROOK + PST_PIECE_SQUARES,
  PST_KING = PST_QUEEN + PST_PIECE_SQUARES,
  MOBILITY_KNIGHT = PST_KING + PST_PIECE_SQUARES,  // by safe squares, 0..8
  MOBILITY_BISHOP = MOBILITY_KNIGHT + 9,           // 0..13
  MOBILITY_ROOK = MOBILITY_BISHOP + 14,            // 0..14
  MOBILITY_QUEEN = MOBILITY_ROOK + 15,             // 0..27
  // King safety, counted for the attacking side.
  KING_ATTACKER = MOBILITY_QUEEN + 28,             // knight, bishop, rook, queen reaching the king zone
  KING_ZONE_ATTACKS = KING_ATTACKER + 4,           // attacks on the zone's squares
  KING_WEAK_SQUARES = KING_ZONE_ATTACKS + 1,       // zone squares attacked and guarded by the king alone at most
  SAFE_CHECK = KING_WEAK_SQUARES + 1,              // knight, bishop, rook, queen
  // King shelter and pawn storm, counted for the king's side.
  SHELTER_KING_FILE = SAFE_CHECK + 4,              // own pawn on the king's file, by rank
  SHELTER_SIDE_FILE = SHELTER_KING_FILE + PAWN_RANKS,  // on a neighbouring file
  STORM_FREE = SHELTER_SIDE_FILE + PAWN_RANKS,     // enemy pawn on those files, by rank
  STORM_BLOCKED = STORM_FREE + PAWN_RANKS,         // the same, stopped by an own pawn in front of it
  // Pawn structure.
  ISOLATED = STORM_BLOCKED + PAWN_RANKS,
  DOUBLED,
  BACKWARD,
  CONNECTED,                                       // defended by a pawn, by rank 2..7
  PHALANX = CONNECTED + 6,                         // a pawn beside it, by rank 2..7
  PASSED = PHALANX + 6,                            // by rank 2..7
  PASSED_FREE = PASSED + 6,                        // path to promotion empty and unattacked, by rank
  PASSED_OWN_KING,                                 // x king distance to the stop square x rank factor
  PASSED_ENEMY_KING,
  PASSED_SUPPORTED,                                // stop square guarded by its own side
  // Pieces.
  BISHOP_PAIR,
  KNIGHT_OUTPOST,
  BISHOP_OUTPOST,
  ROOK_OPEN_FILE,
  ROOK_SEMI_OPEN_FILE,
  ROOK_SEVENTH,
  QUEEN_OPEN_FILE,
  QUEEN_SEVENTH,
  MINOR_BEHIND_PAWN,
  TRAPPED_BISHOP,
  TRAPPED_ROOK,
  // Threats, counted for the side that threatens.
  THREAT_BY_PAWN,
  THREAT_MINOR_ON_ROOK,
  THREAT_MINOR_ON_QUEEN,
  THREAT_ROOK_ON_QUEEN,
  HANGING,
  TEMPO,
  COUNT
};
}  // namespace term

inline constexpr int STRONG_TERM_COUNT = term::COUNT;

struct StrongWeights {
  std::array<Score, STRONG_TERM_COUNT> w{};
  // The values compiled in (also what data/strong-weights.txt holds).
  [[nodiscard]] static const StrongWeights& defaults();
  friend bool operator==(const StrongWeights&, const StrongWeights&) = default;
};

// The name of term i in the file and in the `eval` listing.
[[nodiscard]] const std::string& strongTermName(int i);
// The group a term belongs to, for the `eval` listing.
[[nodiscard]] const char* strongTermGroup(int i);

inline constexpr int32_t STRONG_WEIGHT_BOUND = 5000;
inline constexpr std::size_t STRONG_WEIGHT_LINE_MAX = 200;
inline constexpr std::size_t STRONG_WEIGHT_FILE_MAX = 64 * 1024;
inline constexpr const char* STRONG_WEIGHTS_FILE = "strong-weights.txt";

// Reads `text` into `out`; on a fault returns false with `out` unchanged and
// the reason in `error` ("line N: ..." or "no value for NAME").
bool parseStrongWeights(std::string_view text, StrongWeights& out, std::string& error);
enum class StrongWeightRead { Ok, Missing, Unreadable, Damaged };
StrongWeightRead readStrongWeightFile(const std::string& path, StrongWeights& out, std::string& error);
// The file's text: `remark` lines as "# " remarks, then every term.
[[nodiscard]] std::string strongWeightsText(const StrongWeights& w, std::string_view remark = {});

// The weights every strong evaluator reads. Set once at start-up (the
// front end reads the data file before any search runs); a search only reads them.
[[nodiscard]] const StrongWeights& playingStrongWeights();
void setPlayingStrongWeights(const StrongWeights& w);

}  // namespace orv
