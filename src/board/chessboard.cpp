// Board state, construction, set-up from FEN, make and take back, material.
#include "board/chessboard.h"

#include <array>
#include <cstring>

#include "board/board_check.h"
#include "board/castling.h"
#include "hashing/zobrist.h"
#include "util/numbers.h"
#include "util/output.h"
#include "util/words.h"

namespace orv {

Chessboard::Chessboard(const std::string& tableDir)
    : oldwthreats(makeZeroed<ThreatMap>(MAX_GAME_LENGTH)),
      oldbthreats(makeZeroed<ThreatMap>(MAX_GAME_LENGTH)),
      sliderRays(makeZeroed<SliderRayMap>(MAX_GAME_LENGTH)),
      movetable(tableDir),
      hashKey(makeZeroed<int64_t>(MAX_GAME_LENGTH)) {
  startLines();
}

Chessboard::Chessboard(const MoveTable& moves)
    : oldwthreats(makeZeroed<ThreatMap>(MAX_GAME_LENGTH)),
      oldbthreats(makeZeroed<ThreatMap>(MAX_GAME_LENGTH)),
      sliderRays(makeZeroed<SliderRayMap>(MAX_GAME_LENGTH)),
      movetable(moves, MoveTable::InMemoryCopy{}),
      hashKey(makeZeroed<int64_t>(MAX_GAME_LENGTH)) {
  startLines();
}

void Chessboard::startLines() {
  for (int i = 0; i < 16; ++i) cStats[i] = rightsOf(i);
  movelist.reserve(MAX_GAME_LENGTH);
  castleStatus.reserve(MAX_GAME_LENGTH);
  reset();
}

void Chessboard::setStartGrid() {
  std::memset(board, '+', sizeof board);
  static const char* const ranks[8] = {"rnbqkbnr", "pppppppp", "........", "........",
                                       "........", "........", "PPPPPPPP", "RNBQKBNR"};
  for (int row = 2; row <= 9; ++row)
    for (int col = 2; col <= 9; ++col) board[row][col] = ranks[row - 2][col - 2];
  wkingrow = 2; wkingcol = 6;
  bkingrow = 9; bkingcol = 6;
}

void Chessboard::recomputeMaterial() {
  whiteMaterial = 0.0f;
  blackMaterial = 0.0f;
  for (int row = 2; row <= 9; ++row)
    for (int col = 2; col <= 9; ++col) {
      const char c = board[row][col];
      if (isWhitePiece(c)) whiteMaterial += pieceVal(c);
      else if (isBlackPiece(c)) blackMaterial += pieceVal(c);
    }
}

void Chessboard::reset() {
  setStartGrid();
  movenr = 1;
  wturn = true;
  wcastleshort = wcastlelong = bcastleshort = bcastlelong = true;
  setCastlingGeometry(CASTLING_SIDES);
  findThreats(0);
  movelist.clear();
  castleStatus.clear();
  castleStatus.push_back(&cStats[15]);
  recomputeMaterial();
  // Construction sets the start key here; a FEN set-up may have overwritten it since.
  hashKey[0] = orv::hashKey(board, true);
}

std::string Chessboard::unreachableMaterial(const char grid[12][12]) {
  for (const bool white : {true, false}) {
    int pieces = 0, pawns = 0, queens = 0, rooks = 0, bishops = 0, knights = 0;
    for (int r = 2; r <= 9; ++r)
      for (int c = 2; c <= 9; ++c) {
        const char p = grid[r][c];
        if (p == '.' || isWhitePiece(p) != white) continue;
        ++pieces;
        switch (p) {
          case 'p': case 'P': ++pawns; break;
          case 'q': case 'Q': ++queens; break;
          case 'r': case 'R': ++rooks; break;
          case 'b': case 'B': ++bishops; break;
          case 'n': case 'N': ++knights; break;
          default: break;
        }
      }
    const std::string side = white ? "White" : "Black";
    if (pawns > 8) return side + " has " + std::to_string(pawns) + " pawns; a side has at most 8";
    if (pieces > 16) return side + " has " + std::to_string(pieces) + " pieces; a side has at most 16";
    // Every queen past the first, and every rook, bishop or knight past the
    // second, is a promoted pawn.
    auto beyond = [](int count, int start) { return count > start ? count - start : 0; };
    const int promoted = beyond(queens, 1) + beyond(rooks, 2) + beyond(bishops, 2) + beyond(knights, 2);
    if (promoted > 8 - pawns)
      return side + " has " + std::to_string(promoted) +
             " pieces beyond one queen, two rooks, two bishops and two knights, but only " +
             std::to_string(8 - pawns) + " missing pawns could have become them";
  }
  return "";
}

bool Chessboard::setPosition(const std::string& fen, std::string* error) {
  return setFromFen(fen, error, false);
}

bool Chessboard::setGamePosition(const std::string& fen, std::string* error) {
  return setFromFen(fen, error, true);
}

bool Chessboard::setFromFen(const std::string& fen, std::string* error, bool counters) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "bad FEN \"" + fen + "\": " + why;
    reset();
    return false;
  };
  Words words(fen);
  const std::string_view placement = words.next(), side = words.next();
  if (side.empty()) return fail("needs at least the placement and the side to move");
  std::string_view castling = words.next(), ep = words.next();
  if (castling.empty()) castling = "-";
  if (ep.empty()) ep = "-";
  // Half-move clock and full-move number; only a game position reads them.
  int64_t halfmoves = 0, fullmove = 1;
  if (counters) {
    for (int64_t* field : {&halfmoves, &fullmove}) {
      const std::string_view word = words.next();
      if (word.empty()) break;
      // At most six digits: no sign, and never beyond the range of a move count.
      if (word.size() > 6 || word.find_first_not_of("0123456789") != std::string_view::npos ||
          readInteger(word, *field, Overflow::Refuse) != NumberRead::Ok)
        return fail("the move counters must be whole numbers");
    }
    if (fullmove < 1) fullmove = 1;
  }

  char grid[12][12];
  std::memset(grid, '+', sizeof grid);
  int row = 9, col = 2, wkings = 0, bkings = 0;
  int wkr = 0, wkc = 0, bkr = 0, bkc = 0;
  for (char ch : placement) {
    if (ch == '/') {
      if (col != 10) return fail("a rank does not have eight squares");
      if (--row < 2) return fail("more than eight ranks");
      col = 2;
      continue;
    }
    if (ch >= '1' && ch <= '8') {
      for (int k = 0; k < ch - '0'; ++k) {
        if (col > 9) return fail("a rank has more than eight squares");
        grid[row][col++] = '.';
      }
      continue;
    }
    if (std::strchr("pnbrqkPNBRQK", ch) == nullptr || ch == '\0') return fail(std::string("unknown piece letter '") + ch + "'");
    if (col > 9) return fail("a rank has more than eight squares");
    // FEN writes White in upper case; the board writes White in lower case.
    const char letter = (ch >= 'a') ? static_cast<char>(ch - 'a' + 'A') : static_cast<char>(ch - 'A' + 'a');
    if ((letter == 'p' || letter == 'P') && (row == 2 || row == 9)) return fail("a pawn on the first or last rank");
    if (letter == 'k') { ++wkings; wkr = row; wkc = col; }
    if (letter == 'K') { ++bkings; bkr = row; bkc = col; }
    grid[row][col++] = letter;
  }
  if (row != 2 || col != 10) return fail("the placement does not cover eight ranks of eight squares");
  if (wkings != 1 || bkings != 1) return fail("each side needs exactly one king");
  const std::string material = unreachableMaterial(grid);
  if (!material.empty()) return fail(material);
  if (side != "w" && side != "b") return fail("the side to move must be w or b");
  const bool white = side == "w";
  int granted = 0;
  CastlingSides sides = CASTLING_SIDES;
  if (chess960 && castling != "-") {
    const std::string why = readChess960Rights(grid, castling, sides, granted);
    if (!why.empty()) return fail(why);
  } else if (castling != "-") {
    for (char ch : castling) {
      const CastlingSide* side = nullptr;
      for (const CastlingSide& s : CASTLING_SIDES)
        if (s.fenLetter == ch) side = &s;
      if (side == nullptr) return fail("unknown castling letter");
      // A right needs king and rook on their home squares.
      if (homeSquaresHeld(grid, *side)) granted |= side->right;
    }
  }
  const bool wsc = (granted & WHITE_SHORT) != 0, wlc = (granted & WHITE_LONG) != 0;
  const bool bsc = (granted & BLACK_SHORT) != 0, blc = (granted & BLACK_LONG) != 0;

  Move* doublePush = nullptr;
  if (ep != "-") {
    if (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h') return fail("bad en-passant square");
    const int epcol = ep[0] - 'a' + 2;
    if (white) {
      if (ep[1] != '6' || grid[6][epcol] != 'P' || grid[7][epcol] != '.' || grid[8][epcol] != '.')
        return fail("the en-passant square does not follow a black double push");
      doublePush = movetable.bDoubleAdvancePawnMoves[epcol];
    } else {
      if (ep[1] != '3' || grid[5][epcol] != 'p' || grid[4][epcol] != '.' || grid[3][epcol] != '.')
        return fail("the en-passant square does not follow a white double push");
      doublePush = movetable.wDoubleAdvancePawnMoves[epcol];
    }
  }

  std::memcpy(board, grid, sizeof board);
  wkingrow = wkr; wkingcol = wkc; bkingrow = bkr; bkingcol = bkc;
  wturn = white;
  wcastleshort = wsc; wcastlelong = wlc; bcastleshort = bsc; bcastlelong = blc;
  setCastlingGeometry(sides);
  const CastleStatus* rights = &cStats[static_cast<std::size_t>(granted)];
  movelist.clear();
  castleStatus.clear();
  castleStatus.push_back(rights);
  // The position gets a two-move history, so that the generator's rules about
  // the last move (en passant needs movenr > 2 and the double push as the last
  // move) hold as in a game. Without an en-passant square both entries are
  // castling moves, which no rule reads as a pawn move. Callers of a FEN
  // set-up never take these entries back.
  //
  // A game position instead gets as many entries as plies were played
  // before it (capped), at least two after a double push. The last
  // `halfmoves` of them are castling moves, quiet for the fifty-move rule,
  // the ones before are single pawn pushes: they reset the fifty-move count
  // as the FEN's clock says, and no rule reads a single push as the double
  // push that gives an en-passant right (the generator's, the book key's).
  // Only the FEN's own en-passant square makes the last entry a double push.
  int fillers = 2;
  int64_t quiet = 2;
  if (counters) {
    const int64_t plies = 2 * (fullmove - 1) + (white ? 0 : 1);
    quiet = halfmoves < FEN_HISTORY_CAP ? halfmoves : FEN_HISTORY_CAP;
    int64_t n = plies > quiet ? plies : quiet;
    if (doublePush && n < 2) n = 2;
    fillers = static_cast<int>(n < FEN_HISTORY_CAP ? n : FEN_HISTORY_CAP);
  }
  movenr = 1;
  for (int k = 0; k < fillers; ++k) {
    // Colours alternate so that the last entry is a move of the side that
    // is not to move.
    const bool byWhite = ((fillers - 1 - k) % 2 == 0) != white;
    Move* filler;
    if (k == fillers - 1 && doublePush) filler = doublePush;
    else if (fillers - k <= quiet) filler = byWhite ? movetable.wsc : movetable.bsc;
    else filler = byWhite ? movetable.wNormalPawnMoves[3][2] : movetable.bNormalPawnMoves[8][2];  // a2a3, a7a6
    hashKey[movenr - 1] = 0;
    movelist.push_back(filler);
    castleStatus.push_back(rights);
    ++movenr;
  }
  findThreats(0);
  hashKey[movenr - 1] = orv::hashKey(board, wturn);
  recomputeMaterial();
  // The side that just moved may not be in check.
  if (white ? wthreats[bkingrow][bkingcol] != 0 : bthreats[wkingrow][wkingcol] != 0)
    return fail("the side not to move is in check");
  return true;
}

void Chessboard::setCastlingGeometry(const CastlingSides& sides) {
  castling = sides;
  castlingKeptHere = castlingKept(sides);
  standardCastling = !chess960;
}

std::string Chessboard::readChess960Rights(const char grid[12][12], std::string_view field, CastlingSides& sides,
                                           int& granted) {
  // Each letter names a rook: K, Q (k, q) the outermost one on that side of
  // the king (X-FEN), a file letter the rook on that file (Shredder-FEN, and
  // X-FEN's inner rooks). A right whose king or rook is not on its back rank
  // is dropped, as standard chess drops one whose pieces are not at home.
  for (const char ch : field) {
    const bool white = (ch >= 'A' && ch <= 'H') || ch == 'K' || ch == 'Q';
    const bool black = (ch >= 'a' && ch <= 'h') || ch == 'k' || ch == 'q';
    if (!white && !black) return "unknown castling letter";
    const int row = white ? castling_squares::WHITE_ROW : castling_squares::BLACK_ROW;
    const char king = white ? 'k' : 'K', rook = white ? 'r' : 'R';
    int kingCol = 0;
    for (int c = 2; c <= 9; ++c)
      if (grid[row][c] == king) kingCol = c;
    if (kingCol == 0) continue;
    int rookCol = 0;
    const char lower = static_cast<char>(white ? ch - 'A' + 'a' : ch);
    if (lower == 'k') {
      for (int c = 9; c > kingCol && rookCol == 0; --c)
        if (grid[row][c] == rook) rookCol = c;
    } else if (lower == 'q') {
      for (int c = 2; c < kingCol && rookCol == 0; ++c)
        if (grid[row][c] == rook) rookCol = c;
    } else if (grid[row][lower - 'a' + 2] == rook) {
      rookCol = lower - 'a' + 2;
    }
    if (rookCol == 0) continue;
    const bool shortSide = rookCol > kingCol;
    const int index = (white ? 0 : 2) + (shortSide ? 0 : 1);
    CastlingSide& side = sides[static_cast<std::size_t>(index)];
    if ((granted & side.right) != 0) {
      if (side.rookFromCol != rookCol) return "two castling rights name rooks on the same side of one king";
      continue;
    }
    side.rookFromCol = rookCol;
    granted |= side.right;
    // Both rights of a side start from the one king.
    sides[static_cast<std::size_t>(index ^ 1)].kingFromCol = kingCol;
    side.kingFromCol = kingCol;
  }
  return "";
}

bool Chessboard::doMove(Move* m) {
  if (movenr + 1 >= MAX_GAME_LENGTH) {
    printLine("Error (line too long): move " + m->toString() + " refused");
    return false;
  }
  lastMoveUndo = false;
  makeMoveOnGridAndMaps(m);

  const int held = static_cast<int>(castleStatus.back() - cStats.data());
  const int rights = rightsAfterMove(held, *m, castlingKeptHere);
  if (rights != held) {
    wcastleshort = (rights & 1) != 0;
    wcastlelong = (rights & 2) != 0;
    bcastleshort = (rights & 4) != 0;
    bcastlelong = (rights & 8) != 0;
  }
  castleStatus.push_back(&cStats[rights]);

  if (m->piece == 'k') { wkingrow = m->drow; wkingcol = m->dcol; }
  if (m->piece == 'K') { bkingrow = m->drow; bkingcol = m->dcol; }
  wturn = !wturn;
  ++movenr;
  movelist.push_back(m);
  wthreats = oldwthreats[movenr];
  bthreats = oldbthreats[movenr];
  if (hash) hashKey[movenr - 1] = orv::hashKey(board, wturn, *m, hashKey[movenr - 2]);
  changeMaterial(m, 1.0f);
  checkBoardInDebug(*this, "doMove");
  return true;
}

void Chessboard::undoMove() {
  Move* m = movelist.back();
  movelist.pop_back();
  const CastleStatus* after = castleStatus.back();
  castleStatus.pop_back();
  const CastleStatus& before = *castleStatus.back();
  if (&before != after) {
    wcastleshort = before.wsc == 1;
    wcastlelong = before.wlc == 1;
    bcastleshort = before.bsc == 1;
    bcastlelong = before.blc == 1;
  }
  if (m->piece == 'k') { wkingrow = m->orow; wkingcol = m->ocol; }
  if (m->piece == 'K') { bkingrow = m->orow; bkingcol = m->ocol; }
  wturn = !wturn;  // the mover is to move again; unTryMove takes the rook letter from it
  unTryMove(m);
  --movenr;
  wthreats = oldwthreats[movenr];
  bthreats = oldbthreats[movenr];
  lastMoveUndo = true;
  changeMaterial(m, -1.0f);
  checkBoardInDebug(*this, "undoMove");
}

void Chessboard::tryMove(const Move* m) {
  if (m->castle) {
    // Both leave before either lands: in Chess960 one may land where the
    // other stood.
    board[m->orow][m->ocol] = '.';
    board[m->drow][castlingRookFromCol(*m)] = '.';
    board[m->drow][m->dcol] = m->piece;
    board[m->drow][castlingRookToCol(*m)] = wturn ? 'r' : 'R';
  } else if (m->promote) {
    board[m->orow][m->ocol] = '.';
    board[m->drow][m->dcol] = m->promotion;
  } else if (m->enpassant) {
    board[m->orow][m->ocol] = '.';
    board[m->drow][m->dcol] = m->piece;
    board[m->orow][m->dcol] = '.';
  } else {
    board[m->orow][m->ocol] = '.';
    board[m->drow][m->dcol] = m->piece;
  }
}

void Chessboard::unTryMove(const Move* m) {
  if (m->castle) {
    board[m->drow][m->dcol] = '.';
    board[m->drow][castlingRookToCol(*m)] = '.';
    board[m->orow][m->ocol] = m->piece;
    board[m->drow][castlingRookFromCol(*m)] = wturn ? 'r' : 'R';
  } else if (m->enpassant) {
    board[m->orow][m->ocol] = m->piece;
    board[m->drow][m->dcol] = '.';
    board[m->orow][m->dcol] = m->capture;
  } else {
    board[m->orow][m->ocol] = m->piece;
    board[m->drow][m->dcol] = m->capture;
  }
}

void Chessboard::updateMaterial(const Move* m, int sign) { changeMaterial(m, static_cast<float>(sign)); }

std::string Chessboard::toString() const {
  std::string s;
  for (int row = 9; row >= 2; --row) {
    s += '\n';
    s += std::to_string(row - 1);
    s += ' ';
    for (int col = 2; col <= 9; ++col) {
      s += ' ';
      s += board[row][col];
    }
  }
  s += '\n';
  return s;
}

void Chessboard::copyPositionFrom(const Chessboard& other) {
  std::memcpy(board, other.board, sizeof board);
  const auto positions = static_cast<std::size_t>(other.movenr) + 1;
  std::memcpy(oldwthreats.get(), other.oldwthreats.get(), positions * sizeof(ThreatMap));
  std::memcpy(oldbthreats.get(), other.oldbthreats.get(), positions * sizeof(ThreatMap));
  std::memcpy(sliderRays.get(), other.sliderRays.get(), positions * sizeof(SliderRayMap));
  std::memcpy(hashKey.get(), other.hashKey.get(), positions * sizeof(int64_t));
  movelist.clear();
  for (const Move* m : other.movelist) movelist.push_back(movetable.byId(m->id));
  castleStatus.clear();
  for (const CastleStatus* c : other.castleStatus) castleStatus.push_back(&cStats[static_cast<std::size_t>(c - other.cStats.data())]);
  depth = other.depth;
  movenr = other.movenr;
  wkingrow = other.wkingrow; wkingcol = other.wkingcol;
  bkingrow = other.bkingrow; bkingcol = other.bkingcol;
  fiftyMovesCount = other.fiftyMovesCount;
  movecount = 0;
  whiteMaterial = other.whiteMaterial;
  blackMaterial = other.blackMaterial;
  wturn = other.wturn;
  wcastleshort = other.wcastleshort; wcastlelong = other.wcastlelong;
  bcastleshort = other.bcastleshort; bcastlelong = other.bcastlelong;
  lastMoveUndo = other.lastMoveUndo;
  hash = other.hash;
  chess960 = other.chess960;
  castling = other.castling;
  castlingKeptHere = other.castlingKeptHere;
  standardCastling = other.standardCastling;
  wthreats = oldwthreats[movenr];
  bthreats = oldbthreats[movenr];
}

}  // namespace orv
