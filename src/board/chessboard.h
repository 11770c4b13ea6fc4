#pragma once
// Chessboard: the one mutable position. Game moves and the search's trial
// moves are made and taken back on the same instance. For every position of
// the line it keeps the castling rights, the position key and both attack
// maps, so taking a move back only re-points and restores.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/castling.h"
#include "board/move.h"
#include "board/piece_values.h"
#include "hashing/zeroed_array.h"
#include "movetables/move_table.h"

namespace orv {

class Chessboard {
 public:
  // Positions a line may hold (game plus search line on top of it). doMove
  // refuses a move past it with an "Error" line instead of writing outside.
  static constexpr int MAX_GAME_LENGTH = 4096;
  // Attack counts over the 12 x 12 grid. Only the 64 playing squares count;
  // the frame cells are zero in every map and stay so (no attack is counted
  // off the board), which lets a make copy just the playing squares.
  using ThreatMap = int32_t[12][12];

  // --- state (read directly by the search and the evaluation) ---
  char board[12][12];
  int32_t (*bthreats)[12];   // black's attack counts of position movenr
  int32_t (*wthreats)[12];   // white's attack counts of position movenr
  // The per-position arrays below are sized for MAX_GAME_LENGTH positions
  // and taken zeroed from the system (makeZeroed): a line touches only the
  // pages of the positions it reaches, so a board, a search thread's above
  // all, costs little to build.
  ZeroedPtr<ThreatMap> oldwthreats;  // [position number][row][col]
  ZeroedPtr<ThreatMap> oldbthreats;
  // Per position, the slider rays that reach each square: bit d is set when
  // the ray of a bishop, rook or queen along QUEEN_RAYS[d] reaches it (runs
  // over empty squares up to it; the square itself may hold a piece). A
  // square has at most one such ray per direction. The make reads it to find
  // the sliders whose rays a move lengthens or cuts.
  using SliderRayMap = uint8_t[12][12];
  ZeroedPtr<SliderRayMap> sliderRays;  // [position number][row][col]
  std::array<CastleStatus, 16> cStats;  // index wsc + 2 wlc + 4 bsc + 8 blc
  MoveTable movetable;
  int32_t depth = 0;
  int32_t movenr = 1;          // 1 in the start position, +1 per ply
  int32_t wkingrow = 2, wkingcol = 6;
  int32_t bkingrow = 9, bkingcol = 6;
  int32_t fiftyMovesCount = 0; // not maintained; the fifty-move test reads movelist
  int32_t movecount = 0;       // moves stored by the last legalMoves(list) / goodCaptures
  std::vector<Move*> movelist;               // moves of the line, oldest first
  std::vector<const CastleStatus*> castleStatus;  // rights per position; size movenr
  ZeroedPtr<int64_t> hashKey;        // hashKey[i]: key after i moves
  float whiteMaterial = 0.0f;
  float blackMaterial = 0.0f;
  bool wturn = true;
  bool wcastleshort = true, wcastlelong = true, bcastleshort = true, bcastlelong = true;
  bool lastMoveUndo = false;
  bool hash = true;            // false: doMove computes no key (inside the legality test)

  // --- the game's castling ---
  // Chess960's rules for castling: a front end's setting, kept by reset and
  // every set-up. A FEN's castling field is then read in X-FEN or
  // Shredder-FEN (and written in X-FEN), and castling plays through the
  // move table's Chess960 records, written as the king taking its own rook.
  // Everything else about the game is the same.
  bool chess960 = false;
  // Where the king and rook of each right start (CASTLING_SIDES' order:
  // White short, White long, Black short, Black long), set by the set-up;
  // the rights a move from or to each cell keeps; and whether the game is
  // standard chess (not chess960), whose castling the generation tests on
  // its spelled-out squares and plays with the table's standard records.
  CastlingSides castling = CASTLING_SIDES;
  CastlingKept castlingKeptHere = CASTLING_KEPT;
  bool standardCastling = true;

  // --- construction and set-up ---
  // Builds the start position and loads the move tables from `tableDir`.
  explicit Chessboard(const std::string& tableDir = ".");
  // Builds the start position over a copy of `moves` made in memory (a
  // search thread's board): the same move numbers, moves of its own.
  explicit Chessboard(const MoveTable& moves);
  Chessboard(const Chessboard&) = delete;
  Chessboard& operator=(const Chessboard&) = delete;
  // Back to the start position for a new game.
  void reset();
  // Sets up a position from FEN (xboard's edit mode, UCI positions, the
  // tools). On failure returns false, fills `error` and leaves the board
  // in the start position. An en-passant square becomes a last move that is
  // the matching double push. Material no game can reach is refused (see
  // unreachableMaterial), which is what keeps every move list within
  // MAX_LEGAL_MOVES.
  bool setPosition(const std::string& fen, std::string* error = nullptr);
  // Why no game can bring this material about, or "" if one can: more than
  // 8 pawns or 16 pieces on a side, or more queens beyond the first and
  // rooks, bishops and knights beyond the second than the side's missing
  // pawns could have promoted to.
  [[nodiscard]] static std::string unreachableMaterial(const char grid[12][12]);
  // As setPosition, for a position taken from a game: the half-move clock
  // and the full-move number are read too (each may be absent), and the
  // history made up before the position has their length, so that movenr is
  // the game's ply count and the fifty-move rule counts the quiet moves the
  // FEN reports. The made-up history is capped at FEN_HISTORY_CAP moves.
  bool setGamePosition(const std::string& fen, std::string* error = nullptr);
  static constexpr int FEN_HISTORY_CAP = 120;
  // Makes this board the same position as `other`, with the same line of
  // moves behind it (for repetitions and the fifty-move rule), in this
  // board's own move instances: a search thread's private copy of the
  // root. Both boards must have read the same move tables.
  void copyPositionFrom(const Chessboard& other);

  // --- make and take back ---
  // Plays m for the side to move. Returns false, changing nothing, when the
  // line is full (MAX_GAME_LENGTH).
  bool doMove(Move* m);
  void undoMove();
  // Grid-only trial moves, used in pairs by the legality test.
  void tryMove(const Move* m);
  void unTryMove(const Move* m);
  void updateMaterial(const Move* m, int sign);
  [[nodiscard]] int64_t getHashKey() const { return hashKey[movenr - 1]; }
  void resetMoves() { movecount = 0; }

  // --- generation ---
  // The most legal moves a position with reachable material can have (the
  // proven maximum over all placements of such material; the 1964 Petrovic
  // composition R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w has them).
  // setPosition refuses other material and moves keep it reachable (a
  // promotion spends a pawn), so every position on a line stays within it;
  // goodCaptures lists a subset. A move array needs one more entry, for the
  // terminating null.
  static constexpr int MAX_LEGAL_MOVES = 218;
  // The board's own move arrays (mate test, perft): the bound, the null and
  // some room.
  static constexpr int MOVE_LIST_SIZE = 256;
  static_assert(MOVE_LIST_SIZE > MAX_LEGAL_MOVES);
  // Writes the legal moves into list (null-terminated; room for
  // MAX_LEGAL_MOVES + 1 entries), returns and leaves in movecount their
  // number. No allocation.
  int legalMoves(Move** list);
  // The same moves in the same order, as a new list.
  [[nodiscard]] std::vector<Move*> legalMoves();
  // Whether each move of the list the last generation call filled (either
  // legalMoves form, goodCaptures, addMove) gives check, by its index in
  // that list. The moves themselves are shared and never written.
  std::array<bool, MOVE_LIST_SIZE> listChecks{};
  // The legality gate: appends m to list[movecount] unless it leaves the
  // mover's king in check, and sets listChecks[movecount] to whether m gives
  // check. A missing move (a table cell a damaged file left empty) is skipped.
  void addMove(Move** list, Move* m) { addMoveGated(list, m, gateContext()); }
  [[nodiscard]] bool canMoveTo(int row, int col) const;
  // Quick test that a stored move still fits: colour, origin, destination.
  // Does not test king safety or a blocked path.
  [[nodiscard]] bool isLegalMove(const Move* m) const;
  // The castling moves of the side to move that are legal here, into out
  // (room for 2; the short one first); returns their number. Every rule of
  // castling is here: the right, king and rook on their squares, the squares
  // they cross or land on empty but for the two of them, the king neither in
  // check nor passing or landing on an attacked square.
  int castlingMoves(Move** out);
  // Good captures and queen promotions for the quiescence search.
  int goodCaptures(Move** list);
  [[nodiscard]] static bool lesserValue(char attacker, char victim);
  [[nodiscard]] bool canCaptureAt(int row, int col) const;

  // --- staged generation (the strong search's move picker) ---
  // Pseudo-legal moves: right for the piece and its path, the king never
  // stepping onto a square the opponent's map attacks, but a pinned piece
  // or a king in check is not held to its king's safety. Null-terminated,
  // no check flags, no allocation; listChecks and movecount are left alone.
  // A list needs room for MAX_PSEUDO_MOVES + 1 entries. The bound: with
  // reachable material a side has at most a king (8 moves), nine queens
  // (27 each), two rooks (14), two bishops (13) and two knights (8), and
  // two castlings, 323 in all; a pawn moves less than the queen it could be.
  static constexpr int MAX_PSEUDO_MOVES = 384;
  // Captures (en passant among them) and promotions; with `underpromotions`
  // false a pawn promotes to a queen only.
  int captureMoves(Move** list, bool underpromotions);
  // Every other move: pawn pushes short of the last rank, the pieces' quiet
  // moves and castling (castlingMoves: legal as listed).
  int quietMoves(Move** list);
  // The en passant captures the position allows, at most two, in
  // generation order (the castlings: castlingMoves above).
  int enPassantMoves(Move** out);
  // Whether m (any table move, from any position: a table move, a killer)
  // is pseudo-legal here, as the two lists above would give it.
  [[nodiscard]] bool isPseudoLegal(const Move* m);
  // Whether the pseudo-legal m leaves the mover's king out of check (the
  // gate's test: cheap unless a king is in check or the piece may be pinned).
  [[nodiscard]] bool leavesKingSafe(Move* m) {
    if (isCheck() || m->enpassant) return !checkAfterMove(m);
    // Out of check only a piece pinned on the line it leaves exposes its
    // king (a king steps only onto squares the map leaves unattacked).
    const int orow = m->orow, ocol = m->ocol;
    if ((wturn ? bthreats : wthreats)[orow][ocol] == 0) return true;
    const int kr = wturn ? wkingrow : bkingrow, kc = wturn ? wkingcol : bkingcol;
    if (kr != orow && kc != ocol && kr - kc != orow - ocol && kr + kc != orow + ocol) return true;
    return !pinnedOnLine(kr, kc, orow, ocol) || onRayThrough(kr, kc, orow, ocol, m->drow, m->dcol);
  }
  // givesCheck with the gate's quick answer for the many moves that plainly
  // cannot check.
  [[nodiscard]] bool givesCheckQuick(const Move* m) const { return givesCheckGated(m, gateContext()); }
  // For asking of many moves of one position whether they check: where a
  // piece of ours would check the opponent's king from, and which of ours
  // discover a check by leaving their line (the squares legalMoves sets its
  // check flags from).
  struct CheckSquares {
    bool known = false;  // false: ask givesCheck (the opponent's king is in check already)
    uint64_t pawn = 0, knight = 0, rook = 0, bishop = 0, discoverers = 0;
    int ekr = 0, ekc = 0;
  };
  [[nodiscard]] CheckSquares checkSquares() const {
    const GateContext g = lineGateContext();
    return {g.lines, g.pawnChecks, g.knightChecks, g.rookChecks, g.bishopChecks, g.discoverers, g.ekr, g.ekc};
  }
  // Whether the legal move m checks, read from `cs` (of this position).
  [[nodiscard]] bool givesCheckFrom(const Move* m, const CheckSquares& cs) const {
    if (!cs.known || m->castle || m->enpassant || m->promote) return givesCheck(m);
    uint64_t from;
    switch (m->piece | 0x20) {
      case 'p': from = cs.pawn; break;
      case 'n': from = cs.knight; break;
      case 'b': from = cs.bishop; break;
      case 'r': from = cs.rook; break;
      case 'q': from = cs.rook | cs.bishop; break;
      default: from = 0; break;
    }
    const int to = 8 * m->drow + m->dcol - 18, origin = 8 * m->orow + m->ocol - 18;
    return ((from >> to) & 1) != 0 ||
           (((cs.discoverers >> origin) & 1) != 0 && !onRayThrough(cs.ekr, cs.ekc, m->orow, m->ocol, m->drow, m->dcol));
  }

  // --- attack maps and legality ---
  void findThreats(int mode);
  static void addThreats2(const char grid[12][12], int row, int col, int32_t (*threats)[12], int dRow, int dCol);
  [[nodiscard]] bool isCheck() const {
    return wthreats[bkingrow][bkingcol] != 0 || bthreats[wkingrow][wkingcol] != 0;
  }
  // False: m certainly keeps the mover's king safe. True: it might not (a
  // king is in check, m takes en passant, or m leaves an attacked square on
  // a line with the king).
  [[nodiscard]] bool potentialCheckAfterMove(const Move* m) const {
    if (m == nullptr) return reportMissingMove();
    if (isCheck()) return true;
    // Taking en passant removes a second pawn from the board, which can open
    // a line onto the king through neither origin nor destination.
    if (m->enpassant) return true;
    const int32_t(*enemy)[12] = wturn ? bthreats : wthreats;
    if (enemy[m->orow][m->ocol] == 0) return false;
    const int kr = wturn ? wkingrow : bkingrow;
    const int kc = wturn ? wkingcol : bkingcol;
    return kr == m->orow || kc == m->ocol || kr - kc == m->orow - m->ocol || kr + kc == m->orow + m->ocol;
  }
  bool checkAfterMove(Move* m);
  // Does m, legal for the side to move, check the opponent's king? Read from
  // the grid and our attack map without making the move: a direct check by
  // the piece that lands (the promoted piece, the castling rook), or a
  // discovered one through a square the move empties (the origin, and for
  // en passant the taken pawn's square).
  [[nodiscard]] bool givesCheck(const Move* m) const;
  // The same by a full make and take-back; when givesCheck is given and the
  // move is legal, it receives whether m checks the opponent.
  bool checkAfterMoveOld(Move* m, bool* givesCheck = nullptr);

  // --- mate and draw ---
  // 0: a legal move exists; 1: mate; 2: stalemate.
  int checkMate();
  [[nodiscard]] bool potentialCheckmate(int row, int col) const;
  [[nodiscard]] bool isTwoFoldRepetition() const;
  [[nodiscard]] bool isDrawByRepetition() const;
  [[nodiscard]] bool isDrawByFiftyMoves() const;
  // Also calls K+N v K+N, K+2N v K, K+B v K+N and similar dead-ish endings
  // drawn; the search relies on that. Claims go through noMatePossible().
  [[nodiscard]] bool isDrawByInsufMat() const;
  // True only where no sequence of moves can mate: bare kings, one minor
  // piece against a bare king, or only bishops all on squares of one colour.
  [[nodiscard]] bool noMatePossible() const;

  // --- diagnostics ---
  [[nodiscard]] std::string toString() const;

  // --- piece helpers ---
  [[nodiscard]] static bool isWhitePiece(char c) { return c > 'a'; }
  [[nodiscard]] static bool isBlackPiece(char c) { return c > '.' && c < 'a'; }
  // The material of a letter in pawns (board/piece_values.h): P 1, N 3, B 3, R 5, Q 9, anything else 0.
  [[nodiscard]] static float pieceVal(char c) { return static_cast<float>(pieceValue(c)); }

 private:
  // The constructors' common part: the castling snapshots, the line's room, the start position.
  void startLines();
  // Prints the line and the diagram when the gate is handed no move.
  bool reportMissingMove() const;
  // The gate of addMove with its per-position inputs read once per
  // generation call instead of once per move: the same moves pass, with the
  // same check flags.
  struct GateContext {
    bool inCheck;
    int kr, kc;                    // the mover's king
    const int32_t (*enemy)[12];    // the opponent's attack map
    int ekr, ekc;                  // the opponent's king
    const int32_t (*own)[12];      // the mover's attack map
    // The check squares around the opponent's king, read off the grid once
    // per generation (bit 8 * (row - 2) + (col - 2) per square). Valid when
    // `lines` is set, that is when the opponent's king is not in check
    // already (the only state the lines below describe exactly).
    bool lines = false;
    uint64_t pawnChecks = 0;     // where a pawn of ours would attack the king
    uint64_t knightChecks = 0;   // where a knight of ours would
    uint64_t rookChecks = 0;     // the king's rank and file up to and including the first piece
    uint64_t bishopChecks = 0;   // its diagonals, likewise
    // Our pieces that are the first on a line from the king with a slider of
    // ours behind them that moves along that line: such a piece checks by
    // leaving the line.
    uint64_t discoverers = 0;
    // Our pieces pinned to our king: the first on a line from it with an
    // enemy slider behind them that moves along that line. Found only when
    // our king is not in check.
    uint64_t pinned = 0;
    // The pieces whose moves need more than the check squares: discoverers
    // and pinned pieces, or every piece when a king is in check.
    uint64_t unplain = ~uint64_t{0};
    // With our king in check (when `evasions` is set): how many pieces give
    // check, the squares where a piece of ours takes or blocks the one
    // checker, and the squares behind the king on a checking slider's line,
    // which the king's own step does not leave attacked on the map.
    bool evasionsKnown = false;
    int checkers = 0;
    uint64_t evasions = 0;
    uint64_t kingAvoid = 0;
  };
  [[nodiscard]] GateContext gateContext() const {
    return {isCheck(),
            wturn ? wkingrow : bkingrow,
            wturn ? wkingcol : bkingcol,
            wturn ? bthreats : wthreats,
            wturn ? bkingrow : wkingrow,
            wturn ? bkingcol : wkingcol,
            wturn ? wthreats : bthreats};
  }
  // gateContext with the check squares filled in, for the generators.
  [[nodiscard]] GateContext lineGateContext() const;
  // The pins and the checkers of our king in check, into g.
  void findEvasions(GateContext& g) const;
  // What the check squares say about one piece of ours before its moves are
  // listed: the squares where its landing letter checks, and whether that is
  // all its moves need (`plain`: no discoverer, not pinned, neither king in
  // check).
  struct PieceGate {
    uint64_t checks;
    bool plain;
  };
  [[nodiscard]] static PieceGate pieceGate(const GateContext& g, int row, int col, uint64_t checks) {
    return {checks, ((g.unplain >> (8 * row + col - 18)) & 1) == 0};
  }
  // Is (drow, dcol) on the ray from (kr, kc) through (orow, ocol)?
  [[nodiscard]] static bool onRayThrough(int kr, int kc, int orow, int ocol, int drow, int dcol) {
    const int a = orow - kr, b = ocol - kc, x = drow - kr, y = dcol - kc;
    return a * y == b * x && (a ^ x) >= 0 && (b ^ y) >= 0;
  }
  // givesCheck, answered here without the full test for an ordinary move
  // that cannot check: its landing piece is no slider on a line with the
  // king and gives no direct pawn or knight check, and its origin is not an
  // attacked square on a line with the king (no discovery).
  [[nodiscard]] bool givesCheckGated(const Move* m, const GateContext& g) const {
    if (m->castle || m->enpassant) return givesCheck(m);
    const char landing = m->promote ? m->promotion : m->piece;
    const int dr = g.ekr - m->drow, dc = g.ekc - m->dcol;
    switch (landing) {
      case 'p': if (dr == 1 && (dc == 1 || dc == -1)) return true; break;
      case 'P': if (dr == -1 && (dc == 1 || dc == -1)) return true; break;
      case 'n': case 'N': if (dr * dr + dc * dc == 5) return true; break;
      case 'k': case 'K': break;
      default:
        if (dr == 0 || dc == 0 || dr == dc || dr == -dc) return givesCheck(m);
        break;
    }
    const int orow = m->orow, ocol = m->ocol;
    if (g.own[orow][ocol] == 0) return false;
    const int er = g.ekr - orow, ec = g.ekc - ocol;
    if (er != 0 && ec != 0 && er != ec && er != -ec) return false;
    return givesCheck(m);
  }
  // The mover's king is safe after m (not en passant): the legality half of
  // the gate.
  [[gnu::always_inline]] bool keepsKingSafe(Move* m, const GateContext& g) {
    const int orow = m->orow, ocol = m->ocol;
    if (g.inCheck || m->enpassant) return !checkAfterMove(m);
    // potentialCheckAfterMove, from the context. Out of check, such a move
    // (never the king's: its square is not attacked) exposes the king only
    // when its piece is pinned on that line and leaves it.
    if (g.enemy[orow][ocol] != 0 &&
        (g.kr == orow || g.kc == ocol || g.kr - g.kc == orow - ocol || g.kr + g.kc == orow + ocol))
      return !pinnedOnLine(g.kr, g.kc, orow, ocol) || onRayThrough(g.kr, g.kc, orow, ocol, m->drow, m->dcol);
    return true;
  }
  // Is the piece of the side to move on (orow, ocol), on a line with its
  // king at (kr, kc), the only piece between the king and an enemy slider
  // that moves along that line?
  [[nodiscard]] bool pinnedOnLine(int kr, int kc, int orow, int ocol) const;
  [[gnu::always_inline]] void addMoveGated(Move** list, Move* m, const GateContext& g) {
    if (m == nullptr) return;
    if (!keepsKingSafe(m, g)) return;
    listChecks[movecount] = givesCheckGated(m, g);
    list[movecount++] = m;
  }
  // The gate for an ordinary move (no castling, en passant or promotion) of
  // the piece `pg` describes, landing on square number `to`. Out of check,
  // only a pinned piece can expose its king (its moves are generated to
  // squares the opponent does not attack), and only the origin empties and
  // only the destination fills: a direct check needs the destination on a
  // check square of the landing piece (a slider that moved along the king's
  // line away from it would have been checking from its origin already), a
  // discovered one a discoverer that leaves its line.
  [[gnu::always_inline]] void addOrdinaryGated(Move** list, Move* m, const GateContext& g, const PieceGate& pg, int to) {
    if (m == nullptr) return;
    if (!pg.plain) {
      addOrdinaryGatedSlow(list, m, g, pg, to);
      return;
    }
    listChecks[movecount] = ((pg.checks >> to) & 1) != 0;
    list[movecount++] = m;
  }
  // The same for a pinned piece, a discoverer, a king in check or an
  // opponent's king in check already.
  void addOrdinaryGatedSlow(Move** list, Move* m, const GateContext& g, const PieceGate& pg, int to);
  // The grid change of m together with the attack maps of the next position
  // number, updated piece by piece instead of rebuilt.
  void makeMoveOnGridAndMaps(const Move* m);
  // updateMaterial with the sign as a float (1 or -1), inline for the make
  // and the take-back.
  void changeMaterial(const Move* m, float s) {
    if (m->capture == '.' && !m->promote) return;
    if (m->piece > 'a') {
      if (m->promote) whiteMaterial += s * (pieceVal(m->promotion) - pieceVal(m->piece));
      if (m->capture != '.') blackMaterial -= s * pieceVal(m->capture);
    } else {
      if (m->promote) blackMaterial += s * (pieceVal(m->promotion) - pieceVal(m->piece));
      if (m->capture != '.') whiteMaterial -= s * pieceVal(m->capture);
    }
  }
  void setStartGrid();
  // The castling squares of the game (and the tables read from them).
  void setCastlingGeometry(const CastlingSides& sides);
  // A Chess960 castling field into sides and granted rights (bits); the
  // reason for refusing it, or "".
  static std::string readChess960Rights(const char grid[12][12], std::string_view field, CastlingSides& sides,
                                        int& granted);
  bool setFromFen(const std::string& fen, std::string* error, bool counters);
  void recomputeMaterial();
  // Candidate generation shared by both legalMoves forms; `gate` decides
  // between filtering at once (array form) and collecting (list form).
  // The sink takes special moves (castling, en passant, promotions) as
  // add(m) and ordinary ones as add(m, pieceGate, destination square number).
  template <class Sink>
  void generate(const GateContext& g, Sink&& add);
  template <class Sink>
  void enPassantCaptures(Sink&& add);
};

}  // namespace orv
