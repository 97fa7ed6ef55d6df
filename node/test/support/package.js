'use strict';
// What the tests share: the package under test (CHATMIND_NODE_PACKAGE, the
// copy staged in a build, or this checkout's), scratch directories, and
// mind files written from text.

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const PACKAGE = path.resolve(process.env.CHATMIND_NODE_PACKAGE || path.join(__dirname, '..', '..'));
const chatmind = require(PACKAGE);

// Windows-1251 bytes by character, from the decoder Node has.
const WINDOWS_1251 = new Map();
const decoder = new TextDecoder('windows-1251');
for (let byte = 0; byte < 256; ++byte) WINDOWS_1251.set(decoder.decode(Uint8Array.of(byte)), byte);

/** `text` in Windows-1251. */
function windows1251(text) {
  return Buffer.from([...text].map((character) => {
    if (!WINDOWS_1251.has(character)) throw new RangeError(`no Windows-1251 form: ${character}`);
    return WINDOWS_1251.get(character);
  }));
}

/** A mind file of `lines`: Windows-1251 with CR LF, as authors keep it. */
function mindBytes(lines) {
  return Buffer.concat(lines.map((line) => windows1251(`${line}\r\n`)));
}

/** A fresh directory, removed when the test ends. */
function scratch(t) {
  const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'chatmind-node-'));
  t.after(() => fs.rmSync(directory, { recursive: true, force: true }));
  return directory;
}

/** Writes a mind file of `lines` into `directory`; returns its path. */
function writeMind(directory, lines, name = 'bot.mind') {
  const file = path.join(directory, name);
  fs.writeFileSync(file, mindBytes(lines));
  return file;
}

/** How many times each phrase pair is in a mind file of phrase pairs, by "key\nreply". */
function pairCounts(bytes) {
  const lines = bytes.toString('latin1').split('\n').slice(0, -1).map((line) => line.replace(/\r$/, ''));
  const counts = new Map();
  for (let i = 0; i + 1 < lines.length; i += 2) {
    const pair = `${lines[i]}\n${lines[i + 1]}`;
    counts.set(pair, (counts.get(pair) || 0) + 1);
  }
  return counts;
}

module.exports = { PACKAGE, chatmind, mindBytes, scratch, writeMind, pairCounts };
