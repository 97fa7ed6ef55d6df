'use strict';
// Every kind of failure, with its class, its code and its path.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const { chatmind, scratch, writeMind } = require('./support/package');

const { Mind, ChatmindError } = chatmind;

const MIND = ['Привет!', 'Здравствуй!'];

// [what, what to do in a scratch directory, the error it must throw or reject with]
const CASES = [
  ['a missing file', (dir) => new Mind(path.join(dir, 'missing.mind')),
    { name: 'ChatmindError', code: 'ENOENT', kind: 'not_found', systemError: 2,
      message: /^cannot open '.*missing\.mind': No such file or directory$/ }],
  ['a directory', (dir) => new Mind(dir),
    { name: 'ChatmindError', code: 'EISDIR', kind: 'io_error', path: /chatmind-node-/ }],
  ['a save into a missing directory', (dir) => new Mind().save(path.join(dir, 'no', 'bot.mind')),
    { name: 'ChatmindError', code: 'ENOENT', message: /^cannot write '.*bot\.mind': / }],
  ['a load of a missing file', (dir) => new Mind().load(path.join(dir, 'missing.mind')),
    { name: 'ChatmindError', code: 'ENOENT' }],
  ['an empty path', () => new Mind().load(''),
    { name: 'TypeError', code: 'ERR_INVALID_ARG_VALUE', message: 'cannot load a mind file: the path is empty' }],
  ['a NUL in a path', () => new Mind('bot\0.mind'),
    { name: 'TypeError', code: 'ERR_INVALID_ARG_VALUE', message: 'chatmind: a path cannot hold a NUL character' }],
  ['a path that is no path', () => new Mind(7),
    { name: 'TypeError', code: 'ERR_INVALID_ARG_TYPE' }],
  ['a character Windows-1251 lacks', (dir) => new Mind(writeMind(dir, MIND)).conversation().reply('Привет 😀'),
    { name: 'RangeError', code: 'ERR_CHATMIND_ENCODING', message: '«😀» (U+1F600) has no Windows-1251 form' }],
  ['a NUL in the fallback', () => new Mind(null, { fallback: 'Ой\0' }),
    { name: 'TypeError', code: 'ERR_INVALID_ARG_VALUE', message: 'chatmind: the fallback cannot hold a NUL character' }],
  ['a fallback Windows-1251 lacks', () => new Mind(null, { fallback: 'α' }),
    { name: 'RangeError', message: '«α» (U+03B1) has no Windows-1251 form' }],
  ['a lone surrogate', () => new Mind().conversation().reply('\udc80'),
    { name: 'RangeError', message: '«�» (U+FFFD) has no Windows-1251 form' }],
  ['bytes that are no state', () => new Mind().conversation({ state: Buffer.from('junk') }),
    { name: 'ChatmindError', code: 'EILSEQ', kind: 'corruption', message: /^not a conversation state: / }],
  ['a state that is no bytes', () => new Mind().conversation({ state: 'junk' }),
    { name: 'TypeError', code: 'ERR_INVALID_ARG_TYPE' }],
  ['a number to reply to', () => new Mind().conversation().reply(1),
    { name: 'TypeError', code: 'ERR_INVALID_ARG_TYPE', message: 'chatmind: the text is a string, not number' }],
  ['an unknown sync', (dir) => Mind.open(writeMind(dir, MIND), { sync: 'never' }),
    { name: 'RangeError', code: 'ERR_INVALID_ARG_VALUE', message: /^chatmind: sync is one of every-pair, grouped, system/ }],
  ['a damaged journal', (dir) => {
    fs.writeFileSync(path.join(dir, 'bot.mind.journal'), '\0\0\r\n\0\r\na.\r\nb.\r\n');
    return Mind.open(writeMind(dir, MIND));
  }, { name: 'ChatmindError', code: 'EILSEQ', message: /is damaged at line 1/ }],
];

for (const [what, action, expected] of CASES) {
  test(what, async (t) => {
    const check = (error) => {
      assert.equal(error.name, expected.name);
      if (expected.name === 'ChatmindError') assert.ok(error instanceof ChatmindError);
      for (const [field, value] of Object.entries(expected)) {
        if (value instanceof RegExp) assert.match(String(error[field]), value, field);
        else assert.equal(error[field], value, field);
      }
      return true;
    };
    const dir = scratch(t);
    let outcome;
    try {
      outcome = action(dir);
    } catch (error) {
      check(error);
      return;
    }
    await assert.rejects(outcome, check);
  });
}

test('a failed save changes nothing', async (t) => {
  const dir = scratch(t);
  const mind = new Mind(writeMind(dir, MIND));
  await assert.rejects(mind.save(dir), ChatmindError);
  assert.equal(mind.conversation().reply('Привет!'), 'Здравствуй!');
});
