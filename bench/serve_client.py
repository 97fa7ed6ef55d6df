#!/usr/bin/env python3
"""The steps of bench/serve_bench.sh that wrk does not do: request bodies from
the generator's mix of lines, conversations opened and answered once over one
keep-alive connection, a check of one reply, and a free loopback port.

Usage:
  serve_client.py bodies LINES BODIES   the mix (Windows-1251, one a line) as
                                        {"text": ...} in UTF-8, one a line
  serve_client.py phrases MIND LINES    the key and reply lines of the phrase
                                        pairs of the mind file MIND (Windows-1251,
                                        one a line): real text for a real mind
  serve_client.py open URL COUNT IDS    opens COUNT conversations, writes ids
  serve_client.py message URL IDS BODIES  one message to each conversation
  serve_client.py probe URL BODIES      one message, whose reply must be JSON
  serve_client.py metric URL NAME       the value of a metric without labels
  serve_client.py free-port             a loopback port free at this moment
  serve_client.py propagation TEACHER LEARNER COUNT
                                        COUNT pairs taught through the replica
                                        at TEACHER, and for each the time from
                                        its reply until the replica at LEARNER
                                        took it: the median, 99th percentile
                                        and longest, in ms

Any answer but the expected one fails the step with a message on stderr."""

import http.client
import json
import re
import math
import socket
import sys
import time
import urllib.parse

CONVERSATION_ID = re.compile(r"[0-9a-f]{32}")
JSON_HEADERS = {"Content-Type": "application/json"}


class Failure(Exception):
    pass


def connect(url):
    address = urllib.parse.urlsplit(url)
    return http.client.HTTPConnection(address.hostname, address.port, timeout=30)


def exchange(connection, method, path, body, headers, expected_status):
    """The JSON object of the answer to one request, which must come with
    expected_status."""
    connection.request(method, path, body=body, headers=headers)
    response = connection.getresponse()
    data = response.read()
    if response.status != expected_status:
        raise Failure(f"{method} {path} answered {response.status} "
                      f"(expected {expected_status}): {data[:200]!r}")
    try:
        answer = json.loads(data)
    except ValueError:
        raise Failure(f"{method} {path} answered with no JSON: {data[:200]!r}") from None
    if not isinstance(answer, dict):
        raise Failure(f"{method} {path} answered with no JSON object: {data[:200]!r}")
    return answer


def read_lines(path):
    with open(path, "rb") as file:
        return [line for line in file.read().split(b"\n") if line]


def write_bodies(lines_path, bodies_path):
    lines = [line.decode("cp1251") for line in read_lines(lines_path)]
    with open(bodies_path, "w", encoding="utf-8", newline="\n") as out:
        for line in lines:
            out.write(json.dumps({"text": line}, ensure_ascii=False) + "\n")
    print(f"{len(lines)} request bodies")


def write_phrases(mind_path, lines_path):
    """The lines of a mind file's phrase pairs: records of a key line and a
    value line, up to a byte 0x1A; a key line that begins with a space is a
    tag or a rule, whose lines are not things people say."""
    with open(mind_path, "rb") as file:
        text = file.read().split(b"\x1a", 1)[0]
    lines = [line.rstrip(b"\r") for line in text.split(b"\n")]
    phrases = []
    for key, reply in zip(lines[0::2], lines[1::2]):
        if key and reply and not key.startswith(b" "):
            phrases += [key, reply]
    if not phrases:
        raise Failure(f"{mind_path} has no phrase pairs")
    with open(lines_path, "wb") as out:
        out.write(b"".join(line + b"\n" for line in phrases))
    print(f"{len(phrases)} lines of the phrase pairs of {mind_path}")


def open_conversations(url, count, ids_path):
    connection = connect(url)
    ids = []
    for _ in range(count):
        answer = exchange(connection, "POST", "/v1/conversations", b"", {}, 201)
        conversation = answer.get("id")
        if not isinstance(conversation, str) or not CONVERSATION_ID.fullmatch(conversation):
            raise Failure(f"POST /v1/conversations answered no conversation id: {answer!r}")
        ids.append(conversation)
    if len(set(ids)) != len(ids):
        raise Failure("POST /v1/conversations gave the same id twice")
    with open(ids_path, "w", encoding="ascii") as out:
        out.write("".join(conversation + "\n" for conversation in ids))
    print(f"{count} conversations opened")


def message_each(url, ids_path, bodies_path):
    connection = connect(url)
    bodies = read_lines(bodies_path)
    ids = [line.decode("ascii") for line in read_lines(ids_path)]
    for number, conversation in enumerate(ids):
        path = f"/v1/conversations/{conversation}/messages"
        answer = exchange(connection, "POST", path, bodies[number % len(bodies)], JSON_HEADERS,
                          200)
        if not isinstance(answer.get("reply"), str):
            raise Failure(f"POST {path} answered no reply: {answer!r}")
    print(f"{len(ids)} conversations answered one message each")


def probe(url, bodies_path):
    connection = connect(url)
    path = "/v1/conversations/" + "0" * 32 + "/messages"
    answer = exchange(connection, "POST", path, read_lines(bodies_path)[0], JSON_HEADERS, 200)
    if not isinstance(answer.get("reply"), str):
        raise Failure(f"POST {path} answered no reply: {answer!r}")


def metric(url, name):
    connection = connect(url)
    connection.request("GET", "/metrics")
    response = connection.getresponse()
    text = response.read().decode("utf-8", "replace")
    if response.status != 200:
        raise Failure(f"GET /metrics answered {response.status}: {text[:200]!r}")
    for line in text.splitlines():
        fields = line.split()
        if len(fields) == 2 and fields[0] == name:
            value = float(fields[1])
            print(int(value) if value.is_integer() else value)
            return
    raise Failure(f"GET /metrics has no {name}")


def taken_step(connection):
    """The last step of the stream that a replica took, as a pair of numbers
    that order like the stream."""
    answer = exchange(connection, "GET", "/healthz", None, {}, 200)
    milliseconds, sequence = str(answer.get("taken", "")).split("-")
    return int(milliseconds), int(sequence)


def propagation(teacher_url, learner_url, count):
    teacher, learner = connect(teacher_url), connect(learner_url)
    # Lines of this call alone, so that a call after another teaches too.
    call = time.time_ns() % 10**9
    # A conversation's state grows with what it said: a new one now and then.
    lines_per_conversation = 20
    seconds = []
    for number in range(count):
        if number % lines_per_conversation == 0:
            conversation = exchange(teacher, "POST", "/v1/conversations", b"", {}, 201)["id"]
            path = f"/v1/conversations/{conversation}/messages?explain=1"
            exchange(teacher, "POST", path, json.dumps({"text": "Привет!"}).encode(), JSON_HEADERS,
                     200)
        # A line that no mind holds teaches the pair (the reply before it, the line).
        body = json.dumps({"text": f"Проверка связи {call} номер {number}."}).encode()
        answer = exchange(teacher, "POST", path, body, JSON_HEADERS, 200)
        replied = time.perf_counter()
        if not answer.get("explanation", {}).get("learned"):
            raise Failure(f"POST {path} taught no pair: {answer!r}")
        # The teacher took the pair's step before it replied; it may have
        # taken later ones too, which the learner must then reach as well.
        step = taken_step(teacher)
        while taken_step(learner) < step:
            if time.perf_counter() - replied > 10:
                raise Failure(f"the replica at {learner_url} did not take step {step} in 10 s")
        seconds.append(time.perf_counter() - replied)
    seconds.sort()
    print(f"pairs={count} median_ms={seconds[count // 2] * 1e3:.3f} "
          f"p99_ms={seconds[math.ceil(0.99 * count) - 1] * 1e3:.3f} max_ms={seconds[-1] * 1e3:.3f}")


def free_port():
    with socket.socket() as probe_socket:
        probe_socket.bind(("127.0.0.1", 0))
        print(probe_socket.getsockname()[1])


def main(arguments):
    steps = {
        "bodies": (write_bodies, 2),
        "phrases": (write_phrases, 2),
        "open": (lambda url, count, ids: open_conversations(url, int(count), ids), 3),
        "message": (message_each, 3),
        "probe": (probe, 2),
        "metric": (metric, 2),
        "free-port": (free_port, 0),
        "propagation": (lambda teacher, learner, count: propagation(teacher, learner, int(count)),
                        3),
    }
    if not arguments or arguments[0] not in steps or len(arguments) - 1 != steps[arguments[0]][1]:
        print(__doc__, file=sys.stderr)
        return 2
    step, _ = steps[arguments[0]]
    try:
        step(*arguments[1:])
    except (Failure, OSError, http.client.HTTPException) as error:
        print(f"serve_client.py {arguments[0]}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
