#!/usr/bin/env node
'use strict';
// What a reply through the Node.js package costs beyond the same reply
// through chatmind::Conversation (target: at most 2 µs more, at 100,000
// phrase pairs), and the replies per second of conversations in worker
// threads, 1 and 2 of them.
//
// Usage: bench/node_reply.js [BUILD_DIR] [--pairs=N] [--rounds=N] [--seconds=S]
//
// BUILD_DIR is a build made with -DCHATMIND_BUILD_BENCHMARKS=ON (build-bench,
// which scripts/bench.sh makes, by default); the package staged there is
// measured, with its dependencies installed (scripts/bench.sh installs
// them). The mind and its mix of lines are those of chatmind-generate-mind
// with the seed of chatmind-bench, in /dev/shm where it exists. In each
// round a freshly loaded mind answers the mix in order through one
// conversation, in C++ (chatmind-reply-cost) and then in Node (string in,
// string out); the fastest round of each counts. For throughput, each worker thread loads
// the mind itself (a mind cannot cross threads) and answers the mix through
// its share of 1000 conversations, each from a point of its own, for S
// seconds. Replies that differ from C++'s fail the run.

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Worker, isMainThread, parentPort, workerData } = require('node:worker_threads');

const SEED = 1;
const CONVERSATIONS = 1000;

function options() {
  const parsed = { build: 'build-bench', pairs: 100000, rounds: 10, seconds: 3 };
  for (const argument of process.argv.slice(2)) {
    const option = /^--(pairs|rounds|seconds)=(.+)$/.exec(argument);
    if (option) parsed[option[1]] = Number(option[2]);
    else if (!argument.startsWith('--')) parsed.build = argument;
    else throw new Error(`unknown option ${argument}; see the usage at the top of ${__filename}`);
  }
  parsed.build = path.resolve(parsed.build);
  return parsed;
}

function load(build) {
  return require(path.join(build, 'node', 'chatmind'));
}

// FNV-1a over each reply in Windows-1251 and a line feed after it, as
// chatmind-reply-cost computes it.
function digest(replies) {
  const bytes = new Map();
  const decoder = new TextDecoder('windows-1251');
  for (let byte = 0; byte < 256; ++byte) bytes.set(decoder.decode(Uint8Array.of(byte)), byte);
  let value = 14695981039346656037n;
  for (const reply of replies) {
    for (const character of `${reply}\n`) {
      value = ((value ^ BigInt(bytes.get(character))) * 1099511628211n) & 0xffffffffffffffffn;
    }
  }
  return value.toString(16).padStart(16, '0');
}

// One round in Node: a freshly loaded mind answers the mix in order.
function nodeReplyCost(chatmind, mindPath, lines) {
  const mind = new chatmind.Mind(mindPath);
  const conversation = mind.conversation();
  const replies = new Array(lines.length);
  const start = process.hrtime.bigint();
  for (let i = 0; i < lines.length; ++i) replies[i] = conversation.reply(lines[i]);
  const taken = Number(process.hrtime.bigint() - start) / 1e9;
  mind.close();
  return { us: (taken * 1e6) / lines.length, digest: digest(replies) };
}

// A worker: its own mind, its share of the conversations, until the deadline.
function work({ build, mindPath, lines, share, workers, index }) {
  const chatmind = load(build);
  const mind = new chatmind.Mind(mindPath);
  const mine = [];
  for (let number = index; number < share; number += workers) {
    mine.push({ conversation: mind.conversation(), position: (number * 7919) % lines.length });
  }
  parentPort.postMessage('ready');
  parentPort.once('message', (deadline) => {
    let count = 0;
    while (Date.now() < deadline) {
      for (const slot of mine) {
        slot.conversation.reply(lines[slot.position]);
        slot.position = (slot.position + 1) % lines.length;
      }
      count += mine.length;
    }
    parentPort.postMessage(count);
  });
}

async function repliesPerSecond(build, mindPath, lines, workers, seconds) {
  const threads = Array.from({ length: workers }, (_, index) => new Worker(__filename, {
    workerData: { build, mindPath, lines, share: CONVERSATIONS, workers, index },
  }));
  await Promise.all(threads.map((thread) => new Promise((resolve) => thread.once('message', resolve))));
  const start = Date.now();
  const counts = threads.map((thread) => new Promise((resolve) => thread.once('message', resolve)));
  for (const thread of threads) thread.postMessage(start + seconds * 1000);
  const total = (await Promise.all(counts)).reduce((sum, count) => sum + count, 0);
  await Promise.all(threads.map((thread) => thread.terminate()));
  return total / ((Date.now() - start) / 1000);
}

async function main() {
  const settings = options();
  const chatmind = load(settings.build);
  const scratch = fs.mkdtempSync(path.join(fs.existsSync('/dev/shm') ? '/dev/shm' : os.tmpdir(),
    'chatmind-node-bench-'));
  try {
    const mindPath = path.join(scratch, `${settings.pairs}.mind`);
    const linesPath = path.join(scratch, 'lines.txt');
    const tools = path.join(settings.build, 'bench');
    execFileSync(path.join(tools, 'chatmind-generate-mind'),
      [String(settings.pairs), mindPath, String(SEED), linesPath], { stdio: 'ignore' });
    const lines = new TextDecoder('windows-1251').decode(fs.readFileSync(linesPath)).split('\n').slice(0, -1);

    // C++ and Node take turns, round by round, so that a change in the load
    // of the machine meets both alike.
    let cppUs = Infinity;
    let figures = {};
    let node = { us: Infinity };
    for (let round = 0; round < settings.rounds; ++round) {
      const cost = execFileSync(path.join(tools, 'chatmind-reply-cost'), [mindPath, linesPath, '1'],
        { encoding: 'utf8' });
      figures = Object.fromEntries(cost.trim().split('\n').map((line) => line.split(' ')));
      cppUs = Math.min(cppUs, Number(figures.reply_us));
      const nodeRound = nodeReplyCost(chatmind, mindPath, lines);
      node = { us: Math.min(node.us, nodeRound.us), digest: nodeRound.digest };
    }
    const extraUs = node.us - cppUs;
    const rates = {};
    for (const workers of [1, 2]) {
      rates[workers] = await repliesPerSecond(settings.build, mindPath, lines, workers, settings.seconds);
    }

    const ratio = rates[2] / rates[1];
    const number = (value, digits) => value.toLocaleString('en-US', { maximumFractionDigits: digits });
    console.log(`Node replies at ${number(settings.pairs)} phrase pairs: ${lines.length} lines of ` +
      `the mix in order through one conversation, fastest of ${settings.rounds} rounds`);
    console.log(`  C++ Conversation::Reply        ${cppUs.toFixed(2).padStart(8)} µs a reply`);
    console.log(`  Node conversation.reply        ${node.us.toFixed(2).padStart(8)} µs a reply`);
    console.log(`  Node beyond C++                ${extraUs.toFixed(2).padStart(8)} µs ` +
      `(target: at most 2): ${extraUs <= 2 ? 'met' : 'MISSED'}`);
    console.log(`Node replies per second, ${CONVERSATIONS} conversations, ${settings.seconds} s, ` +
      'each worker thread with a mind of its own:');
    console.log(`  1 worker thread              ${number(rates[1], 0).padStart(10)}`);
    console.log(`  2 worker threads             ${number(rates[2], 0).padStart(10)}  ` +
      `${ratio.toFixed(2)} times one`);
    if (node.digest !== figures.replies_digest) {
      console.error("Node's replies differ from C++'s");
      process.exitCode = 1;
    }
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

if (isMainThread) {
  main().catch((error) => {
    console.error(error);
    process.exitCode = 1;
  });
} else {
  work(workerData);
}
