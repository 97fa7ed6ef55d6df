#!/usr/bin/env python3
"""What a reply through the Python package costs beyond the same reply
through chatmind::Conversation (target: at most 2 µs more, at 100,000
phrase pairs), and Python's replies per second in 2 threads against 1
(target: at least 1.6 times).

Usage: bench/python_reply.py [BUILD_DIR] [--pairs=N] [--rounds=N] [--seconds=S]

BUILD_DIR is a build made with -DCHATMIND_BUILD_BENCHMARKS=ON (build-bench,
which scripts/bench.sh makes, by default); the package staged there is
measured. The mind and its mix of lines are those of chatmind-generate-mind
with the seed of chatmind-bench, in /dev/shm where it exists. In each round
a freshly loaded mind answers the mix in order through one conversation, in
C++ (chatmind-reply-cost) and in Python (str in, str out); the fastest
round counts. For throughput, 1000 conversations answer the mix, each from
a point of its own, for S seconds, each thread through its own share of
them, from a freshly loaded mind. Replies that differ from C++'s fail the
run."""

import argparse
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

SEED = 1
CONVERSATIONS = 1000


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default="build-bench", type=Path)
    parser.add_argument("--pairs", type=int, default=100000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=3.0)
    return parser.parse_args()


def digest(replies):
    """FNV-1a over each reply in Windows-1251 and a line feed after it, as
    chatmind-reply-cost computes it."""
    value = 14695981039346656037
    for reply in replies:
        for byte in reply.encode("cp1251") + b"\n":
            value = ((value ^ byte) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return f"{value:016x}"


def python_reply_cost(chatmind, mind_path, lines, rounds):
    fastest = None
    for _ in range(rounds):
        conversation = chatmind.Mind(mind_path).conversation()
        reply = conversation.reply
        replies = []
        keep = replies.append
        start = time.perf_counter()
        for line in lines:
            keep(reply(line))
        taken = time.perf_counter() - start
        fastest = taken if fastest is None else min(fastest, taken)
    return fastest * 1e6 / len(lines), digest(replies)


def replies_per_second(chatmind, mind_path, lines, threads, seconds):
    mind = chatmind.Mind(mind_path)
    conversations = [mind.conversation() for _ in range(CONVERSATIONS)]
    counts = [0] * threads
    start_line = threading.Barrier(threads + 1)
    deadline = [0.0]

    def work(index):
        share = [(conversation.reply, number * 7919 % len(lines))
                 for number, conversation in enumerate(conversations)
                 if number % threads == index]
        positions = [position for _, position in share]
        count = 0
        start_line.wait()
        while time.perf_counter() < deadline[0]:
            for slot, (reply, _) in enumerate(share):
                reply(lines[positions[slot]])
                positions[slot] = (positions[slot] + 1) % len(lines)
            count += len(share)
        counts[index] = count

    workers = [threading.Thread(target=work, args=(index,)) for index in range(threads)]
    for worker in workers:
        worker.start()
    deadline[0] = time.perf_counter() + seconds
    start = time.perf_counter()
    start_line.wait()
    for worker in workers:
        worker.join()
    return sum(counts) / (time.perf_counter() - start)


def main():
    options = arguments()
    build = options.build.resolve()
    sys.path.insert(0, str(build / "python"))
    import chatmind  # the staged package of BUILD_DIR

    shm = Path("/dev/shm")
    with tempfile.TemporaryDirectory(dir=shm if shm.is_dir() else None) as scratch:
        mind_path = Path(scratch) / f"{options.pairs}.mind"
        lines_path = Path(scratch) / "lines.txt"
        subprocess.run([build / "bench" / "chatmind-generate-mind", str(options.pairs), mind_path,
                        str(SEED), lines_path], check=True, stdout=subprocess.DEVNULL)
        cost = subprocess.run([build / "bench" / "chatmind-reply-cost", mind_path, lines_path,
                               str(options.rounds)], check=True, capture_output=True, text=True)
        figures = dict(line.split() for line in cost.stdout.splitlines())
        lines = [line.decode("cp1251") for line in lines_path.read_bytes().split(b"\n")[:-1]]

        cpp_us = float(figures["reply_us"])
        python_us, python_digest = python_reply_cost(chatmind, mind_path, lines, options.rounds)
        extra_us = python_us - cpp_us
        rates = {threads: replies_per_second(chatmind, mind_path, lines, threads,
                                             options.seconds)
                 for threads in (1, 2)}

    ratio = rates[2] / rates[1]
    print(f"Python replies at {options.pairs:,} phrase pairs: {len(lines)} lines of the mix in "
          f"order through one conversation, fastest of {options.rounds} rounds")
    print(f"  C++ Conversation::Reply        {cpp_us:8.2f} µs a reply")
    print(f"  Python Conversation.reply      {python_us:8.2f} µs a reply")
    print(f"  Python beyond C++              {extra_us:8.2f} µs "
          f"(target: at most 2): {'met' if extra_us <= 2 else 'MISSED'}")
    print(f"Python replies per second, {CONVERSATIONS} conversations, {options.seconds:g} s:")
    print(f"  1 thread                     {rates[1]:10,.0f}")
    print(f"  2 threads                    {rates[2]:10,.0f}  {ratio:.2f} times one thread "
          f"(target: at least 1.6): {'met' if ratio >= 1.6 else 'MISSED'}")
    if python_digest != figures["replies_digest"]:
        print("Python's replies differ from C++'s", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
