#!/usr/bin/env python3
"""Chess960 positions for the perft oracle, made by Debian stockfish alone:
random walks of a few plies from random start positions (UCI_Chess960 on,
legal moves from its `go perft 1`, the position from its `d`). Walks that
still hold castling rights are preferred, so that castling of every
geometry comes up in the trees below them.
  tools/chess960_walks.py COUNT SEED > fens.txt"""
import random
import subprocess
import sys

KNIGHTS = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)]


def start_fen(n):
    r = [None] * 8
    k = n
    r[2 * (k % 4) + 1] = 'B'; k //= 4
    r[2 * (k % 4)] = 'B'; k //= 4
    free = [i for i in range(8) if r[i] is None]; r[free[k % 6]] = 'Q'; k //= 6
    free = [i for i in range(8) if r[i] is None]
    a, b = KNIGHTS[k]; r[free[a]] = r[free[b]] = 'N'
    for i, p in zip([i for i in range(8) if r[i] is None], 'RKR'):
        r[i] = p
    w = ''.join(r)
    return w.lower() + '/pppppppp/8/8/8/8/PPPPPPPP/' + w + ' w KQkq - 0 1'


class Stockfish:
    def __init__(self):
        self.p = subprocess.Popen(['/usr/games/stockfish'], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  text=True, bufsize=1)
        self.send('uci'); self.until('uciok')
        self.send('setoption name UCI_Chess960 value true')

    def send(self, line):
        self.p.stdin.write(line + '\n'); self.p.stdin.flush()

    def until(self, word):
        lines = []
        while True:
            line = self.p.stdout.readline().strip()
            lines.append(line)
            if line.startswith(word):
                return lines

    def moves(self, fen, played):
        self.send('position fen ' + fen + (' moves ' + ' '.join(played) if played else ''))
        self.send('go perft 1')
        return [l.split(':')[0] for l in self.until('Nodes searched') if ':' in l and not l.startswith('Nodes')]

    def fen(self, fen, played):
        self.send('position fen ' + fen + (' moves ' + ' '.join(played) if played else ''))
        self.send('d')
        for l in self.until('Checkers'):
            if l.startswith('Fen:'):
                return l[4:].strip()


def main():
    count, seed = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    sf = Stockfish()
    made = 0
    while made < count:
        start = start_fen(rng.randrange(960))
        played = []
        for _ in range(rng.randrange(6, 30)):
            legal = sf.moves(start, played)
            if not legal:
                break
            # Pieces off the back rank first: they open the castling paths.
            developing = [m for m in legal if m[1] in '18' and m[3] not in '18']
            played.append(rng.choice(developing if developing and rng.random() < 0.6 else legal))
        fen = sf.fen(start, played)
        if not sf.moves(start, played):
            continue
        rights = fen.split()[2]
        if rights == '-' and rng.random() < 0.8:
            continue
        print(fen, flush=True)
        made += 1


main()
