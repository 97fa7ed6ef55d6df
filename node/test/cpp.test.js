'use strict';
// The package replies as the C++ library does: the same script, through one
// conversation over the bundled mind, here and through the chatmind program
// (CHATMIND), which talks through chatmind::Conversation.

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const { chatmind, scratch } = require('./support/package');

const TRANSCRIPTS = path.resolve(__dirname, '..', '..', 'tests', 'cli', 'conversations');

test('replies equal those of the C++ library', { skip: !process.env.CHATMIND }, (t) => {
  // The transcripts of the program's tests, every strategy among them, twice
  // over: the second time the mind has learned from the first.
  const said = ['bundled_mind.in', 'everyday.in']
    .flatMap((name) => fs.readFileSync(path.join(TRANSCRIPTS, name), 'utf8').split('\n').slice(0, -1));
  const script = [...said, ...said];
  const cpp = execFileSync(process.env.CHATMIND, ['chat', '--mind', chatmind.BUNDLED_MIND], {
    cwd: scratch(t), input: script.map((line) => `${line}\n`).join(''), encoding: 'utf8',
  }).split('\n').slice(0, -1);
  const conversation = new chatmind.Mind(chatmind.BUNDLED_MIND).conversation();
  assert.equal(cpp.length, script.length);
  assert.deepEqual(script.map((line) => conversation.reply(line)), cpp);
});
