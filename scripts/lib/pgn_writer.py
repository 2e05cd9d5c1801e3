"""Games in PGN, for the book maker or any other tool."""

import time

from chess_model import START_FEN, Position


def pgn_text(moves, result, round_number, white, black, fen=None):
    """One game in PGN: the seven tags (with SetUp and FEN for a game from a
    set-up position) and the moves in SAN, lines of at most 79 characters."""
    tags = [("Event", "Korvalent self-play"), ("Site", "selfplay.py"), ("Date", time.strftime("%Y.%m.%d")),
            ("Round", str(round_number)), ("White", white), ("Black", black), ("Result", result),
            ("PlyCount", str(len(moves)))]
    if fen:
        tags += [("SetUp", "1"), ("FEN", fen)]
    position, words = Position(fen or START_FEN), []
    fields = (fen or START_FEN).split()
    number = int(fields[5]) if len(fields) > 5 and fields[5].isdigit() else 1
    for ply, move in enumerate(moves):
        san = position.san(move)
        if position.white:
            words.append("%d. %s" % (number, san))
        else:
            words.append("%d... %s" % (number, san) if ply == 0 else san)
            number += 1
        position.make(move)
    words.append(result)
    lines, line = [], ""
    for word in words:
        if line and len(line) + 1 + len(word) > 79:
            lines.append(line)
            line = word
        else:
            line = line + " " + word if line else word
    lines.append(line)
    return "".join('[%s "%s"]\n' % tag for tag in tags) + "\n" + "\n".join(lines) + "\n\n"
