"""Openings for engine matches: a built-in list of short, well-known lines,
so that games differ, or a file of them, one a line (moves in coordinate
notation, or a FEN, optionally followed by "moves" and moves)."""

import sys

from chess_model import START_FEN, Position

OPENINGS = [
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6",            # Ruy Lopez
    "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5",            # Italian
    "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6",            # Two Knights
    "e2e4 e7e5 g1f3 b8c6 d2d4 e5d4",            # Scotch
    "e2e4 e7e5 g1f3 b8c6 b1c3 g8f6",            # Four Knights
    "e2e4 e7e5 g1f3 g8f6 f3e5 d7d6",            # Petrov
    "e2e4 e7e5 g1f3 d7d6 d2d4 g8f6",            # Philidor
    "e2e4 e7e5 b1c3 g8f6 f2f4 d7d5",            # Vienna
    "e2e4 e7e5 f2f4 e5f4 g1f3 g7g5",            # King's Gambit
    "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6",  # Najdorf
    "e2e4 c7c5 g1f3 b8c6 d2d4 c5d4 f3d4 g7g6",  # Accelerated Dragon
    "e2e4 c7c5 g1f3 b8c6 d2d4 c5d4 f3d4 g8f6 b1c3 e7e5",  # Sveshnikov
    "e2e4 c7c5 g1f3 e7e6 d2d4 c5d4 f3d4 a7a6",  # Kan
    "e2e4 c7c5 g1f3 d7d6 f1b5 c8d7",            # Moscow
    "e2e4 c7c5 b1c3 b8c6 g2g3 g7g6",            # Closed Sicilian
    "e2e4 c7c5 c2c3 g8f6 e4e5 f6d5",            # Alapin
    "e2e4 e7e6 d2d4 d7d5 b1c3 g8f6",            # French
    "e2e4 e7e6 d2d4 d7d5 e4e5 c7c5",            # French Advance
    "e2e4 e7e6 d2d4 d7d5 b1d2 c7c5",            # French Tarrasch
    "e2e4 c7c6 d2d4 d7d5 e4e5 c8f5",            # Caro-Kann Advance
    "e2e4 c7c6 d2d4 d7d5 b1c3 d5e4 c3e4 c8f5",  # Caro-Kann
    "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5",            # Scandinavian
    "e2e4 g8f6 e4e5 f6d5 d2d4 d7d6",            # Alekhine
    "e2e4 d7d6 d2d4 g8f6 b1c3 g7g6",            # Pirc
    "e2e4 g7g6 d2d4 f8g7 b1c3 d7d6",            # Modern
    "e2e4 b7b6 d2d4 c8b7 f1d3 e7e6",            # Owen
    "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6",            # Queen's Gambit Declined
    "d2d4 d7d5 c2c4 e7e6 b1c3 c7c5",            # Tarrasch Defence
    "d2d4 d7d5 c2c4 c7c6 g1f3 g8f6",            # Slav
    "d2d4 d7d5 c2c4 c7c6 b1c3 g8f6 e2e3 e7e6",  # Semi-Slav
    "d2d4 d7d5 c2c4 d5c4 g1f3 g8f6",            # Queen's Gambit Accepted
    "d2d4 g8f6 c2c4 e7e6 b1c3 f8b4",            # Nimzo-Indian
    "d2d4 g8f6 c2c4 e7e6 g1f3 b7b6",            # Queen's Indian
    "d2d4 g8f6 c2c4 e7e6 g2g3 d7d5",            # Catalan
    "d2d4 g8f6 c2c4 g7g6 b1c3 f8g7 e2e4 d7d6",  # King's Indian
    "d2d4 g8f6 c2c4 g7g6 b1c3 d7d5",            # Gruenfeld
    "d2d4 g8f6 c2c4 c7c5 d4d5 b7b5",            # Benko
    "d2d4 g8f6 c2c4 c7c5 d4d5 e7e6",            # Benoni
    "d2d4 f7f5 g2g3 g8f6 f1g2 g7g6",            # Dutch
    "d2d4 d7d5 g1f3 g8f6 c1f4 e7e6",            # London
    "d2d4 g8f6 g1f3 e7e6 c1g5 c7c5",            # Torre
    "d2d4 g8f6 c1g5 e7e6 e2e4 h7h6",            # Trompowsky
    "c2c4 e7e5 b1c3 g8f6 g1f3 b8c6",            # English, four knights
    "c2c4 c7c5 g1f3 g8f6 b1c3 b8c6",            # English, symmetrical
    "c2c4 g8f6 b1c3 e7e6 e2e4 d7d5",            # English, Mikenas
    "c2c4 e7e6 g1f3 d7d5 g2g3 g8f6",            # English, Catalan style
    "g1f3 d7d5 g2g3 g8f6 f1g2 c7c6",            # Reti
    "g1f3 g8f6 c2c4 g7g6 b2b3 f8g7",            # Reti, double fianchetto
    "b2b3 e7e5 c1b2 b8c6 e2e3 g8f6",            # Larsen
    "f2f4 d7d5 g1f3 g8f6 e2e3 g7g6",            # Bird
]


class Opening:
    """A start position and the moves played from it before the engines
    take over."""

    def __init__(self, fen, moves):
        self.fen, self.moves = fen, moves

    def position_command(self, moves):
        base = "position startpos" if self.fen is None else "position fen " + self.fen
        return base + (" moves " + " ".join(moves) if moves else "")

    def start(self):
        """The position after the opening's moves, checking each on the way;
        raises ValueError naming an illegal move."""
        position = Position(self.fen or START_FEN)
        for move in self.moves:
            if move not in position.legal_moves():
                raise ValueError("illegal move %s" % move)
            position.make(move)
        return position


def parse_opening(text):
    """One line of an openings file: moves, or a FEN with optional moves."""
    text = text.split("#", 1)[0].strip()
    if not text:
        return None
    if "/" in text.split()[0]:
        fields = text.split()
        if "moves" in fields:
            cut = fields.index("moves")
            return Opening(" ".join(fields[:cut]), fields[cut + 1:])
        return Opening(" ".join(fields), [])
    words = text.split()
    if words[0] == "moves":
        words = words[1:]
    return Opening(None, words)


def load_openings(path):
    """The openings of a file, or the built-in list; exits with 1 naming the
    file and line of a bad one."""
    if path is None:
        return [parse_opening(line) for line in OPENINGS]
    openings = []
    try:
        with open(path) as source:
            lines = source.readlines()
    except OSError as error:
        print("%s: %s" % (path, error.strerror), file=sys.stderr)
        sys.exit(1)
    for number, line in enumerate(lines, 1):
        try:
            opening = parse_opening(line)
            if opening is not None:
                opening.start()
                openings.append(opening)
        except (ValueError, IndexError, KeyError) as error:
            print("%s:%d: not an opening (%s): %s" % (path, number, error or "bad FEN", line.strip()),
                  file=sys.stderr)
            sys.exit(1)
    if not openings:
        print("%s: no openings" % path, file=sys.stderr)
        sys.exit(1)
    return openings

