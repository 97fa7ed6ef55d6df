'use strict';
// The host that the kill test kills: opens MIND with a journal, answers each
// line of standard input on standard output, and saves MIND at the end.
// Usage: node talk.js MIND

const readline = require('node:readline');
const { chatmind } = require('./package');

async function main() {
  const file = process.argv[2];
  // An ASCII fallback, so that every reply is what the pipe carries.
  const mind = await chatmind.Mind.open(file, { fallback: 'I see.' });
  const conversation = mind.conversation();
  for await (const line of readline.createInterface({ input: process.stdin })) {
    process.stdout.write(`${conversation.reply(line)}\n`);
  }
  await mind.save(file);
  mind.close();
}

main();
