"""The chess model of the Python tools: a position on a 64-square list
(a1 = 0, h8 = 63; white pieces upper case, black lower case, '.' empty)
with its own small legal-move generator, the draw rules, standard algebraic
notation and perft. The harnesses check every move an engine plays or
lists against it."""

START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
KNIGHT_STEPS = [(1, 2), (2, 1), (2, -1), (1, -2), (-1, -2), (-2, -1), (-2, 1), (-1, 2)]
KING_STEPS = [(1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1)]
ROOK_DIRS = [(1, 0), (-1, 0), (0, 1), (0, -1)]
BISHOP_DIRS = [(1, 1), (1, -1), (-1, 1), (-1, -1)]


def square_name(sq):
    return "abcdefgh"[sq % 8] + str(sq // 8 + 1)


def square_of(name):
    return (ord(name[1]) - ord("1")) * 8 + ord(name[0]) - ord("a")


class Position:
    def __init__(self, fen=START_FEN):
        fields = fen.split()
        self.board = ["."] * 64
        rank, file = 7, 0
        for c in fields[0]:
            if c == "/":
                rank, file = rank - 1, 0
            elif c.isdigit():
                file += int(c)
            else:
                self.board[rank * 8 + file] = c
                file += 1
        self.white = fields[1] == "w"
        self.castling = "" if fields[2] == "-" else fields[2]
        self.ep = None if fields[3] == "-" else square_of(fields[3])
        self.halfmoves = int(fields[4]) if len(fields) > 4 else 0
        self.history = [self.key()]

    def key(self):
        return ("".join(self.board), self.white, self.castling, self.ep)

    def own(self, piece):
        return piece != "." and piece.isupper() == self.white

    def attacked(self, sq, by_white):
        """True when a piece of the given colour attacks square sq."""
        f, r = sq % 8, sq // 8
        pawn, knight, king = ("P", "N", "K") if by_white else ("p", "n", "k")
        rook_like = ("R", "Q") if by_white else ("r", "q")
        bishop_like = ("B", "Q") if by_white else ("b", "q")
        pawn_rank = r - 1 if by_white else r + 1
        for df in (-1, 1):
            if 0 <= f + df < 8 and 0 <= pawn_rank < 8 and self.board[pawn_rank * 8 + f + df] == pawn:
                return True
        for steps, piece in ((KNIGHT_STEPS, knight), (KING_STEPS, king)):
            for df, dr in steps:
                if 0 <= f + df < 8 and 0 <= r + dr < 8 and self.board[(r + dr) * 8 + f + df] == piece:
                    return True
        for dirs, pieces in ((ROOK_DIRS, rook_like), (BISHOP_DIRS, bishop_like)):
            for df, dr in dirs:
                nf, nr = f + df, r + dr
                while 0 <= nf < 8 and 0 <= nr < 8:
                    found = self.board[nr * 8 + nf]
                    if found != ".":
                        if found in pieces:
                            return True
                        break
                    nf, nr = nf + df, nr + dr
        return False

    def in_check(self):
        king = "K" if self.white else "k"
        return self.attacked(self.board.index(king), not self.white)

    def pseudo_moves(self):
        moves = []
        forward = 8 if self.white else -8
        start_rank, last_rank = (1, 7) if self.white else (6, 0)
        for sq, piece in enumerate(self.board):
            if not self.own(piece):
                continue
            f, r = sq % 8, sq // 8
            kind = piece.upper()
            if kind == "P":
                targets = []
                one = sq + forward
                if 0 <= one < 64 and self.board[one] == ".":
                    targets.append(one)
                    two = one + forward
                    if r == start_rank and self.board[two] == ".":
                        targets.append(two)
                for df in (-1, 1):
                    if 0 <= f + df < 8:
                        to = sq + forward + df
                        if (self.board[to] != "." and not self.own(self.board[to])) or to == self.ep:
                            targets.append(to)
                for to in targets:
                    if to // 8 == last_rank:
                        moves.extend(square_name(sq) + square_name(to) + p for p in "qrbn")
                    else:
                        moves.append(square_name(sq) + square_name(to))
                continue
            if kind in "NK":
                for df, dr in KNIGHT_STEPS if kind == "N" else KING_STEPS:
                    if 0 <= f + df < 8 and 0 <= r + dr < 8:
                        to = (r + dr) * 8 + f + df
                        if not self.own(self.board[to]):
                            moves.append(square_name(sq) + square_name(to))
                if kind == "K":
                    moves.extend(self.castling_moves(sq))
                continue
            dirs = {"R": ROOK_DIRS, "B": BISHOP_DIRS, "Q": ROOK_DIRS + BISHOP_DIRS}[kind]
            for df, dr in dirs:
                nf, nr = f + df, r + dr
                while 0 <= nf < 8 and 0 <= nr < 8:
                    to = nr * 8 + nf
                    if self.own(self.board[to]):
                        break
                    moves.append(square_name(sq) + square_name(to))
                    if self.board[to] != ".":
                        break
                    nf, nr = nf + df, nr + dr
        return moves

    def castling_moves(self, king_sq):
        moves = []
        home = 4 if self.white else 60
        if king_sq != home or self.in_check():
            return moves
        rights = ("K", "Q") if self.white else ("k", "q")
        enemy = not self.white
        if rights[0] in self.castling and self.board[home + 1] == "." and self.board[home + 2] == ".":
            if not self.attacked(home + 1, enemy) and not self.attacked(home + 2, enemy):
                moves.append(square_name(home) + square_name(home + 2))
        if (rights[1] in self.castling and self.board[home - 1] == "." and self.board[home - 2] == "."
                and self.board[home - 3] == "."):
            if not self.attacked(home - 1, enemy) and not self.attacked(home - 2, enemy):
                moves.append(square_name(home) + square_name(home - 2))
        return moves

    def make(self, move):
        frm, to = square_of(move[0:2]), square_of(move[2:4])
        piece = self.board[frm]
        captured = self.board[to]
        self.board[frm] = "."
        if piece.upper() == "P" and to == self.ep:
            self.board[to - (8 if self.white else -8)] = "."
            captured = "p"
        if len(move) > 4:
            piece = move[4].upper() if self.white else move[4]
        self.board[to] = piece
        if piece.upper() == "K" and abs(to - frm) == 2:
            rook_from, rook_to = (frm + 3, frm + 1) if to > frm else (frm - 4, frm - 1)
            self.board[rook_to] = self.board[rook_from]
            self.board[rook_from] = "."
        for sq, right in ((4, "KQ"), (60, "kq"), (0, "Q"), (7, "K"), (56, "q"), (63, "k")):
            if frm == sq or to == sq:
                self.castling = "".join(c for c in self.castling if c not in right)
        self.ep = (frm + to) // 2 if piece.upper() == "P" and abs(to - frm) == 16 else None
        self.halfmoves = 0 if piece.upper() == "P" or captured != "." else self.halfmoves + 1
        self.white = not self.white
        self.history.append(self.key())

    def san(self, move):
        """The move in standard algebraic notation, with + or # for check."""
        frm, to = square_of(move[0:2]), square_of(move[2:4])
        piece = self.board[frm].upper()
        if piece == "K" and abs(to - frm) == 2:
            text = "O-O" if to > frm else "O-O-O"
        else:
            capture = self.board[to] != "." or (piece == "P" and to == self.ep)
            if piece == "P":
                text = (move[0] + "x" if capture else "") + move[2:4]
                if len(move) > 4:
                    text += "=" + move[4].upper()
            else:
                # Another man of the same kind that may go there: the file
                # tells them apart, else the rank, else both.
                rivals = [m[0:2] for m in self.legal_moves() if m[2:4] == move[2:4] and m[0:2] != move[0:2]
                          and self.board[square_of(m[0:2])].upper() == piece]
                origin = ""
                if rivals:
                    if all(r[0] != move[0] for r in rivals):
                        origin = move[0]
                    elif all(r[1] != move[1] for r in rivals):
                        origin = move[1]
                    else:
                        origin = move[0:2]
                text = piece + origin + ("x" if capture else "") + move[2:4]
        after = self.copy()
        after.make(move)
        if after.in_check():
            text += "#" if not after.legal_moves() else "+"
        return text

    def copy(self):
        other = Position.__new__(Position)
        other.board = list(self.board)
        other.white, other.castling, other.ep = self.white, self.castling, self.ep
        other.halfmoves, other.history = self.halfmoves, list(self.history)
        return other

    def legal_moves(self):
        legal = []
        for move in self.pseudo_moves():
            after = self.copy()
            after.make(move)
            after.white = not after.white
            if not after.in_check():
                legal.append(move)
        return legal

    def draw_reason(self):
        if self.halfmoves >= 100:
            return "fifty moves"
        if self.history.count(self.history[-1]) >= 3:
            return "repetition"
        pieces = [p for p in self.board if p not in ".Kk"]
        if not pieces or (len(pieces) == 1 and pieces[0] in "NBnb"):
            return "insufficient material"
        return None


def perft(position, depth):
    if depth == 0:
        return 1
    total = 0
    for move in position.legal_moves():
        after = position.copy()
        after.make(move)
        total += perft(after, depth - 1)
    return total
