'use strict';
// Mind.open: a mind with a journal, which learns what the journal holds,
// keeps what it learns there and is held by one mind at a time; and a host
// killed while it talks or saves, which loses no pair whose reply it wrote
// and doubles none.

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { setTimeout: sleep } = require('node:timers/promises');
const test = require('node:test');
const { chatmind, mindBytes, pairCounts, scratch, writeMind } = require('./support/package');

const { Mind } = chatmind;

const MIND = ['Привет!', 'Здравствуй!', ' <ESCAPE>', 'Давай о другом.'];

for (const sync of ['every-pair', 'grouped', 'system']) {
  test(`what is learned is in the journal and learned again (${sync})`, async (t) => {
    const file = writeMind(scratch(t), MIND);
    const journal = `${file}.journal`;
    const mind = await Mind.open(file, { sync });
    const conversation = mind.conversation();
    assert.equal(conversation.reply('Привет!'), 'Здравствуй!');
    assert.equal(conversation.reply('Меня зовут Аня.'), 'Давай о другом.');
    assert.equal(mind.journalError, null);
    mind.close();
    // The learned pair, after the thought that notes its id and time.
    const bytes = fs.readFileSync(journal);
    const pair = mindBytes(['Здравствуй!', 'Меня зовут Аня.']);
    assert.deepEqual(bytes.subarray(bytes.length - pair.length), pair);
    assert.match(bytes.subarray(0, bytes.length - pair.length).toString('latin1'),
                 /^ <THOUGHT>\r\nlearned 1 \d+\r\n$/);
    const again = await Mind.open(file, { sync });
    assert.equal(again.conversation().reply('Здравствуй!'), 'Меня зовут Аня.');
    await again.save(file);
    again.close();
    assert.equal(fs.readFileSync(journal).length, 0);
    assert.ok(fs.readFileSync(file).includes(mindBytes(['Здравствуй!', 'Меня зовут Аня.'])));
  });
}

test('one open mind holds the journal', async (t) => {
  const file = writeMind(scratch(t), MIND);
  const first = await Mind.open(file);
  await assert.rejects(Mind.open(file), {
    name: 'ChatmindError', code: 'EBUSY', kind: 'busy', path: file,
    message: /another open mind is using it/,
  });
  first.close();
  (await Mind.open(file)).close();
});

// Reads the lines a child writes, one at a time; null once it has ended.
function lineReader(stream) {
  const lines = [];
  const waiting = [];
  let partial = '';
  stream.setEncoding('latin1');
  stream.on('data', (chunk) => {
    const parts = (partial + chunk).split('\n');
    partial = parts.pop();
    for (const line of parts) {
      if (waiting.length) waiting.shift()(line);
      else lines.push(line);
    }
  });
  stream.on('end', () => waiting.splice(0).forEach((resolve) => resolve(null)));
  return () => (lines.length ? Promise.resolve(lines.shift())
    : new Promise((resolve) => waiting.push(resolve)));
}

// A small seeded generator, so that a failing round can be run again.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    return state / 2 ** 32;
  };
}

const ROUNDS = Number(process.env.CHATMIND_NODE_KILL_ROUNDS || 20);
// Large enough that a save takes some milliseconds to be killed in.
const PAIRS = 20000;

test('a killed host loses no pair whose reply it wrote', async (t) => {
  const next = random(Number(process.env.CHATMIND_KILL_SEED || 1));
  const dir = scratch(t);
  const file = path.join(dir, 'bot.mind');
  const journal = `${file}.journal`;
  const base = Buffer.from(Array.from({ length: PAIRS }, (_, i) =>
    `Phrase ${i} of the mind with a few more words.\r\n` +
    `Reply ${i} of the mind, long enough to fill the file.\r\n`).join(''));
  for (let round = 0; round < ROUNDS; ++round) {
    fs.writeFileSync(file, base);
    fs.rmSync(journal, { force: true });
    const host = spawn(process.execPath, [path.join(__dirname, 'support', 'talk.js'), file],
      { stdio: ['pipe', 'pipe', 'ignore'] });
    const exited = new Promise((resolve) => host.once('exit', resolve));
    const readLine = lineReader(host.stdout);
    const lines = 1 + Math.floor(next() * 12);
    // Killed while it saves at the end, or while a line is on its way.
    const duringSave = next() < 0.4;
    const answered = [];
    let previous = null;
    for (let i = 0; i < lines; ++i) {
      const line = `Round ${round} line ${i} of the talk.`;
      host.stdin.write(`${line}\n`);
      if (!duringSave && i === lines - 1) {
        await sleep(next() * 3);
        break;
      }
      const reply = await readLine();
      assert.notEqual(reply, null, `round ${round}: the host ended`);
      if (previous !== null) answered.push(`${previous}\n${line}`);
      previous = reply;
    }
    if (duringSave) {
      host.stdin.end();
      await sleep(next() * 50);
    }
    host.kill('SIGKILL');
    await exited;

    const mind = await Mind.open(file);
    await mind.save(file);
    mind.close();
    const counts = pairCounts(fs.readFileSync(file));
    assert.ok(counts.size >= PAIRS, `round ${round}: the mind file is whole`);
    assert.equal(Math.max(...counts.values()), 1, `round ${round}: no pair twice`);
    for (const pair of answered) assert.equal(counts.get(pair), 1, `round ${round}: ${pair}`);
    assert.equal(fs.readFileSync(journal).length, 0);
  }
});
