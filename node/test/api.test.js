'use strict';
// Mind and Conversation: replies, learning, options, files, explanations,
// parked states, closing, ES modules and worker threads.

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { Worker } = require('node:worker_threads');
const test = require('node:test');
const { PACKAGE, chatmind, mindBytes, scratch, writeMind } = require('./support/package');

const { Mind, Conversation, BUNDLED_MIND } = chatmind;

const MIND = [
  'Привет!', 'Здравствуй!',
  'Ты любишь музыку?', 'Очень люблю.',
  ' <ESCAPE>', 'Давай о другом.',
];

test('the bundled mind answers in Russian', () => {
  const conversation = new Mind(BUNDLED_MIND).conversation();
  assert.ok(conversation instanceof Conversation);
  assert.equal(conversation.reply('Привет!'), 'Привет! Рад тебя видеть. Как у тебя дела?');
  assert.equal(conversation.reply('   '), '');
});

test('conversations share what they teach and keep their history', (t) => {
  const mind = new Mind(writeMind(scratch(t), MIND));
  const anna = mind.conversation();
  const boris = mind.conversation();
  assert.equal(anna.reply('Привет!'), 'Здравствуй!');
  assert.equal(boris.reply('Привет!'), 'Здравствуй!');
  assert.equal(anna.reply('Меня зовут Аня.'), 'Давай о другом.');
  assert.equal(boris.reply('Здравствуй!'), 'Меня зовут Аня.');
});

test('options: the fallback and learning', (t) => {
  const file = writeMind(scratch(t), MIND);
  for (const [fallback, expected] of [[undefined, 'Не понял.'], ['Повтори.', 'Повтори.']]) {
    const conversation = new Mind(file, { fallback }).conversation();
    conversation.reply('Раз.');
    assert.equal(conversation.reply('Два.'), expected);
  }
  const quiet = new Mind(file, { learning: false });
  const conversation = quiet.conversation();
  assert.equal(conversation.reply('Привет!'), 'Здравствуй!');
  assert.equal(conversation.reply('Не учись.'), 'Давай о другом.');
  assert.equal(quiet.conversation().reply('Здравствуй!'), 'Давай о другом.');
});

test('load and save run off the event loop', async (t) => {
  const directory = scratch(t);
  const mind = new Mind(writeMind(directory, MIND));
  const conversation = mind.conversation();
  conversation.reply('Привет!');
  conversation.reply('Я Боря.');
  const saved = path.join(directory, 'saved.mind');
  const saving = mind.save(pathToFileURL(saved));
  assert.ok(saving instanceof Promise);
  await saving;
  assert.ok(fs.readFileSync(saved).includes(mindBytes(['Здравствуй!', 'Я Боря.'])));
  const merged = new Mind();
  await merged.load(saved);
  assert.equal(merged.conversation().reply('Здравствуй!'), 'Я Боря.');
});

test('a parked conversation goes on where it stopped, over this mind or another', (t) => {
  const directory = scratch(t);
  const mind = new Mind(writeMind(directory, MIND));
  const conversation = mind.conversation();
  assert.equal(conversation.reply('Привет!'), 'Здравствуй!');
  const state = conversation.state();
  assert.ok(Buffer.isBuffer(state) && state.length > 0);
  for (const over of [mind, new Mind(writeMind(directory, MIND, 'other.mind'))]) {
    const resumed = over.conversation({ state: new Uint8Array(state) });
    // «Здравствуй!» was given: not again, and what is said next answers it.
    assert.equal(resumed.reply('Привет!'), 'Давай о другом.');
    assert.equal(over.conversation().reply('Здравствуй!'), 'Привет!');
    assert.notDeepEqual(resumed.state(), state);
  }
});

test('explanations', (t) => {
  const mind = new Mind(writeMind(scratch(t), MIND));
  const conversation = mind.conversation({ explaining: true });
  assert.equal(conversation.explaining, true);
  assert.equal(conversation.reply('Привет!'), 'Здравствуй!');
  assert.deepEqual(conversation.explain(), {
    source: 'exact_phrase', sentence: '', key: 'Привет!', indexEntry: '', words: [],
    learned: false, learnedKey: '', learnedReply: '',
    summary: 'exact phrase: the text equals the key «Привет!»', learnedSummary: '',
  });
  conversation.reply('Любишь музыку?');
  const explanation = conversation.explain();
  assert.equal(explanation.source, 'indexed_sentence');
  assert.deepEqual(explanation.words, ['любишь', 'музыку']);
  assert.equal(explanation.indexEntry, 'Ты любишь музыку 1?');
  assert.equal(explanation.learnedSummary, 'learned the pair «Здравствуй!» -> «Любишь музыку?»');
  conversation.explaining = false;
  assert.equal(conversation.explain(), null);
  assert.equal(mind.conversation().explain(), null);
});

test('a closed mind and its conversations refuse work', async (t) => {
  const mind = new Mind(writeMind(scratch(t), MIND));
  const conversation = mind.conversation();
  const saving = mind.save(path.join(scratch(t), 'x.mind'));
  assert.throws(() => mind.close(), { code: 'ERR_CHATMIND_BUSY' });
  await saving;
  mind.close();
  mind.close();
  for (const use of [() => mind.conversation(), () => mind.journalError,
    () => conversation.reply('Привет!'), () => conversation.state()]) {
    assert.throws(use, { code: 'ERR_CHATMIND_CLOSED', message: /closed/ });
  }
  await assert.rejects(mind.save('x.mind'), { code: 'ERR_CHATMIND_CLOSED' });
});

test('ES modules import the same package, by its name', async () => {
  const imported = await import(pathToFileURL(path.join(PACKAGE, 'index.mjs')).href);
  assert.equal(imported.Mind, Mind);
  assert.equal(imported.ChatmindError, chatmind.ChatmindError);
  assert.equal(imported.default, chatmind);
  // Within the package its name is its own, so that the exports' import
  // condition is what resolves it.
  const script = "import { Mind, BUNDLED_MIND } from 'chatmind';" +
    "console.log(new Mind(BUNDLED_MIND).conversation().reply('Привет!'));";
  const printed = execFileSync(process.execPath, ['--input-type=module', '-e', script],
    { cwd: PACKAGE, encoding: 'utf8' });
  assert.equal(printed, 'Привет! Рад тебя видеть. Как у тебя дела?\n');
});

test('worker threads have minds of their own', async () => {
  const script = `
    const { parentPort, workerData } = require('node:worker_threads');
    const { Mind, BUNDLED_MIND } = require(workerData);
    parentPort.postMessage(new Mind(BUNDLED_MIND).conversation().reply('Привет!'));`;
  const replies = await Promise.all([0, 1].map(() => new Promise((resolve, reject) => {
    const worker = new Worker(script, { eval: true, workerData: PACKAGE });
    worker.once('message', resolve);
    worker.once('error', reject);
  })));
  assert.deepEqual(replies, Array(2).fill('Привет! Рад тебя видеть. Как у тебя дела?'));
});

test('the package has the version of the chatmind sources', () => {
  const sources = path.resolve(__dirname, '..', '..');
  const version = /project\(chatmind VERSION ([0-9.]+)/.exec(
    fs.readFileSync(path.join(sources, 'CMakeLists.txt'), 'utf8'))[1];
  assert.equal(require(path.join(PACKAGE, 'package.json')).version, version);
});
