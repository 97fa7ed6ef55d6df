"""A conversation with a host that learns through a journal and is killed at
a random moment, while a line is on its way or while it saves at the end;
shared by the kill tests of the chatmind program and of the Python
package."""

import time
from collections import Counter


def large_mind(pairs):
    """A mind file of `pairs` phrase pairs, large enough that a save takes
    some milliseconds to be killed in."""
    return b"".join(b"Phrase %d of the mind with a few more words.\r\n"
                    b"Reply %d of the mind, long enough to fill the file.\r\n" % (i, i)
                    for i in range(pairs))


def pair_counts(data):
    """How many times each phrase pair is in a mind file of phrase pairs."""
    lines = [line.rstrip(b"\r") for line in data.split(b"\n")[:-1]]
    return Counter(zip(lines[0::2], lines[1::2]))


def talk_then_kill(process, round_number, rng, save_window):
    """Sends `process`, a host that answers each line of its standard input
    with one line and saves at the end of it, 1 to 12 lines, then kills it:
    while the last line is on its way, or up to `save_window` seconds after
    the end of its input, while it saves. Returns the pairs (previous reply,
    line) whose reply it wrote, which it must have learned."""
    lines = rng.randint(1, 12)
    during_save = rng.random() < 0.4
    answered = []
    previous = None
    for i in range(lines):
        line = b"Round %d line %d of the talk." % (round_number, i)
        process.stdin.write(line + b"\n")
        process.stdin.flush()
        if not during_save and i == lines - 1:
            time.sleep(rng.uniform(0, 0.003))
            break
        reply = process.stdout.readline().rstrip(b"\n")
        if previous is not None:
            answered.append((previous, line))
        previous = reply
    if during_save:
        process.stdin.close()
        time.sleep(rng.uniform(0, save_window))
    process.kill()
    process.wait()
    for stream in (process.stdin, process.stdout, process.stderr):
        if stream:
            stream.close()
    return answered
