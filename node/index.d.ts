// Type declarations of the chatmind package.

/// <reference types="node" />

/** A path as the package takes it: a string, or a file: URL. */
export type PathLike = string | URL;

/** When a journal's records reach the disk. */
export type JournalSync =
  /** Synced before the reply that taught the pair returns: nothing a user saw answered is lost. */
  | 'every-pair'
  /** Synced at least every 50 ms: a crash of the machine loses at most that window. */
  | 'grouped'
  /** Written at once, synced when the system chooses: a crash of the process loses nothing. */
  | 'system';

export interface MindOptions {
  /**
   * Whether conversations teach the mind (true): what a user says in answer
   * to a reply becomes a phrase pair, so that the mind later answers that
   * reply the way the user did.
   */
  learning?: boolean;
  /** The reply when nothing else answers; «Не понял.» by default. */
  fallback?: string;
}

export interface OpenOptions extends MindOptions {
  /** When the journal's records reach the disk; 'every-pair' by default. */
  sync?: JournalSync;
}

export interface ConversationOptions {
  /** Bytes that Conversation#state() gave, to go on from them. */
  state?: Uint8Array;
  /** Whether Conversation#explain() says why each reply was given (false). */
  explaining?: boolean;
}

/** The strategy that gave a reply, by its stable name. */
export type Source =
  | 'none'
  | 'exact_phrase'
  | 'indexed_sentence'
  | 'paren_rule'
  | 'brace_rule'
  | 'escape_phrase'
  | 'initial_phrase'
  | 'fallback';

/** Why a reply was given; texts are empty where the source has none. */
export interface Explanation {
  source: Source;
  /** The sentence of the text that matched (indexed sentence, paren and brace rules). */
  sentence: string;
  /** The key of the phrase pair or rule that answered. */
  key: string;
  /** Indexed sentence: the index entry that matched. */
  indexEntry: string;
  /**
   * Indexed sentence: the significant words shared with the entry; paren
   * rule: the words of its key; brace rule: the ignored word.
   */
  words: string[];
  /** Whether the pair (previous reply, text) was learned, and the pair. */
  learned: boolean;
  learnedKey: string;
  learnedReply: string;
  /** The sentence that says why the reply was given, as `chatmind chat --explain` words it. */
  summary: string;
  /** The sentence that names the pair learned; empty when none was. */
  learnedSummary: string;
}

/**
 * What a mind knows: the phrase pairs, rules and stock phrases of its mind
 * files (Windows-1251 text), and what its conversations taught it.
 */
export class Mind {
  /**
   * A mind that knows the mind file at `path`, read at once, or nothing.
   * @throws {ChatmindError} when the file cannot be read ('ENOENT', ...).
   */
  constructor(path?: PathLike | null, options?: MindOptions);

  /**
   * Opens the mind file at `path` with a journal beside it, `path +
   * '.journal'`, whose pairs it learns again; every pair it learns from
   * then on is written there before the reply that taught it returns, so
   * that a crash loses none of them. Reads off the event loop. Rejects with
   * a ChatmindError: 'EBUSY' while another open mind, in any process, holds
   * the journal; 'EILSEQ' for a damaged journal; 'ENOENT' and the like for
   * a mind file that cannot be read.
   */
  static open(path: PathLike, options?: OpenOptions): Promise<Mind>;

  /** Appends the records of the mind file at `path`, off the event loop. */
  load(path: PathLike): Promise<void>;

  /**
   * Writes everything the mind knows to the mind file at `path`, replacing
   * it atomically, off the event loop. With a journal, a save to its mind
   * file starts the journal afresh; one to another file writes a copy.
   */
  save(path: PathLike): Promise<void>;

  /**
   * null while the journal works, as always without one; otherwise the
   * error that its writes or syncs meet now (a full disk, say). What is
   * learned meanwhile waits in memory and is written once the disk
   * recovers; the next save rejects with it too.
   */
  readonly journalError: ChatmindError | null;

  /** A new conversation over this mind, or one that goes on from a parked state. */
  conversation(options?: ConversationOptions): Conversation;

  /**
   * Lets go of the mind and its conversations: a journal first writes and
   * syncs what it has not yet, and is unlocked. Using either afterwards
   * throws; closing again does nothing. Await load() and save() first.
   */
  close(): void;
}

/**
 * One conversation over a Mind: the replies it has given since it last fell
 * back and its previous reply, which the user's next line answers.
 */
export class Conversation {
  private constructor();

  /**
   * Answers one line of user text and teaches the mind the pair (previous
   * reply, text); anything after a NUL character is ignored. It takes
   * microseconds, so it is synchronous.
   * @throws {RangeError} naming a character that Windows-1251 lacks; nothing is sent.
   */
  reply(text: string): string;

  /** Whether replies record why they were given (false at first). */
  explaining: boolean;

  /** Why the last reply was given, or null when explaining is off. */
  explain(): Explanation | null;

  /** The conversation as bytes, to park it; Mind#conversation({ state }) goes on from them. */
  state(): Buffer;
}

/** A failure of chatmind with a file, a journal or bytes of its own. */
export class ChatmindError extends Error {
  /** A Node-style code: 'ENOENT', 'EBUSY', 'EACCES', 'EIO', 'EILSEQ', 'ENOTSUP', 'ENOMEM', ... */
  code: string;
  /** chatmind's kind of failure: 'not_found', 'io_error', 'corruption', 'busy', 'unsupported' or 'no_memory'. */
  kind: string;
  /** The system's error number behind it (errno, or GetLastError on Windows); 0 if none. */
  systemError: number;
  /** The file it concerns, where there is one. */
  path?: string;
}

/** The path of the Russian mind that comes with the package. */
export const BUNDLED_MIND: string;
