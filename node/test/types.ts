// A program that uses every declaration of index.d.ts, which the tests
// compile with tsc --strict (node_types) but never run.
import { BUNDLED_MIND, ChatmindError, Conversation, Explanation, Mind } from 'chatmind';

export async function everything(): Promise<string> {
  const mind = new Mind(BUNDLED_MIND, { learning: true, fallback: 'Ой.' });
  const conversation: Conversation = mind.conversation({ explaining: true });
  const reply: string = conversation.reply('Привет!');
  conversation.explaining = false;
  const why: Explanation | null = conversation.explain();
  if (why) console.log(why.source, why.words.join(', '), why.learned, why.learnedSummary);
  const state: Buffer = conversation.state();
  mind.conversation({ state });
  await mind.load(new URL('file:///tmp/other.mind'));
  await mind.save('saved.mind');
  mind.close();
  try {
    const journaled: Mind = await Mind.open('bot.mind', { sync: 'grouped', fallback: 'Ой.' });
    const failing: ChatmindError | null = journaled.journalError;
    console.log(failing?.code);
    journaled.close();
  } catch (error) {
    if (error instanceof ChatmindError && error.code === 'EBUSY') {
      console.log(error.path, error.kind, error.systemError, error.message);
    }
  }
  return reply;
}
