'use strict';
// Minds and their conversations over the C interface.

const { fileURLToPath } = require('node:url');
const { c, koffi, ENCODING_UTF8, ERROR_SIZE, JOURNAL_SYNCS } = require('./native');
const { coded, failureIn, failureOf } = require('./errors');

// Native handles are freed when their objects are collected, unless close()
// freed them before. A conversation holds its mind, and a mind's record
// frees the conversations that are left before the mind.
const minds = new FinalizationRegistry((record) => record.free());
const conversations = new FinalizationRegistry((record) => record.free());

function closedError(what) {
  return coded(new Error(`chatmind: ${what} is closed`), 'ERR_CHATMIND_CLOSED');
}

function systemPath(path) {
  if (path instanceof URL) return fileURLToPath(path);
  if (typeof path !== 'string') {
    throw coded(new TypeError(`chatmind: a path is a string or a file: URL, not ${
      path === null ? 'null' : typeof path}`), 'ERR_INVALID_ARG_TYPE');
  }
  if (path.includes('\0')) {
    throw coded(new TypeError('chatmind: a path cannot hold a NUL character'),
      'ERR_INVALID_ARG_VALUE');
  }
  return path;
}

function text(value, name) {
  if (typeof value !== 'string') {
    throw coded(new TypeError(`chatmind: ${name} is a string, not ${typeof value}`),
      'ERR_INVALID_ARG_TYPE');
  }
  return value;
}

// Runs a call that fills a chatmind_error record on a thread of libuv's
// pool, and settles with its failure, if any, about the file at `path`.
function offTheLoop(fn, args, path) {
  return new Promise((resolve, reject) => {
    const record = {};
    fn.async(...args, record, (error, status) => {
      if (error) reject(error);
      else if (status) reject(failureOf(record, path));
      else resolve();
    });
  });
}

class NativeMind {
  constructor(handle) {
    this.handle = handle;
    this.conversations = new Set();
  }

  free() {
    for (const conversation of this.conversations) conversation.free();
    if (this.handle) c.mind_free(this.handle);
    this.handle = null;
  }
}

class NativeConversation {
  constructor(handle, mind) {
    this.handle = handle;
    this.mind = mind;
  }

  free() {
    if (this.handle) c.conversation_free(this.handle);
    this.handle = null;
    this.mind.conversations.delete(this);
  }
}

/**
 * What a mind knows: the phrase pairs, rules and stock phrases of its mind
 * files (Windows-1251 text), and what its conversations taught it.
 */
class Mind {
  #native;
  #error = Buffer.alloc(ERROR_SIZE);
  #running = 0;

  /**
   * A mind that knows the mind file at `path` (read at once), or nothing.
   * `learning`: whether conversations teach it (true); `fallback`: the
   * reply when nothing else answers («Не понял.»).
   */
  constructor(path, { learning = true, fallback } = {}) {
    if (fallback !== undefined && text(fallback, 'the fallback').includes('\0')) {
      throw coded(new TypeError('chatmind: the fallback cannot hold a NUL character'),
        'ERR_INVALID_ARG_VALUE');
    }
    const error = this.#error;
    const options = [null];
    if (c.options_new(options, error)) throw failureIn(error);
    const handle = [null];
    try {
      if (
        c.options_set_encoding(options[0], ENCODING_UTF8, error) ||
        (fallback !== undefined && c.options_set_fallback(options[0], fallback, error)) ||
        c.options_set_learning(options[0], learning ? 1 : 0, error) ||
        c.mind_new(options[0], handle, error)
      ) {
        throw failureIn(error);
      }
    } finally {
      c.options_free(options[0]);
    }
    this.#native = new NativeMind(handle[0]);
    minds.register(this, this.#native, this.#native);
    if (path !== undefined && path !== null) {
      const file = systemPath(path);
      const record = {};
      if (c.mind_load(this.#native.handle, file, record)) {
        this.close();
        throw failureOf(record, file);
      }
    }
  }

  /**
   * Opens the mind file at `path` with a journal beside it, `path +
   * '.journal'`, whose pairs it learns again; every pair it learns from then
   * on is written there before the reply that taught it returns, so that a
   * crash loses none of them. `sync`: 'every-pair' (synced before the reply
   * returns; the default), 'grouped' (at least every 50 ms) or 'system'.
   * Rejects with a ChatmindError whose code is 'EBUSY' while another open
   * mind, in any process, holds the journal.
   */
  static async open(path, { sync = 'every-pair', learning = true, fallback } = {}) {
    if (!Object.hasOwn(JOURNAL_SYNCS, sync)) {
      throw coded(new RangeError(`chatmind: sync is one of ${
        Object.keys(JOURNAL_SYNCS).join(', ')}, not ${sync}`), 'ERR_INVALID_ARG_VALUE');
    }
    const file = systemPath(path);
    const mind = new Mind(undefined, { learning, fallback });
    const error = mind.#error;
    const options = [null];
    if (c.journal_options_new(options, error)) throw failureIn(error);
    try {
      if (c.journal_options_set_sync(options[0], JOURNAL_SYNCS[sync], error)) {
        throw failureIn(error);
      }
      await mind.#run(c.mind_open, [file, options[0]], file);
    } catch (error) {
      mind.close();
      throw error;
    } finally {
      c.journal_options_free(options[0]);
    }
    return mind;
  }

  /** Appends the records of the mind file at `path`, off the event loop. */
  async load(path) {
    const file = systemPath(path);
    await this.#run(c.mind_load, [file], file);
  }

  /**
   * Writes everything the mind knows to the mind file at `path`, replacing
   * it atomically, off the event loop; with a journal, a save to its mind
   * file starts the journal afresh.
   */
  async save(path) {
    const file = systemPath(path);
    await this.#run(c.mind_save, [file], file);
  }

  /**
   * null while the journal works, as always without one; otherwise the
   * ChatmindError that its writes or syncs meet now (a full disk, say).
   */
  get journalError() {
    const error = this.#error;
    return c.mind_journal_status(this.#live(), error) ? failureIn(error) : null;
  }

  /**
   * A new conversation over this mind, or one that goes on from `state`,
   * bytes that Conversation#state() gave. With `explaining`,
   * Conversation#explain() says why each reply was given.
   */
  conversation({ state, explaining = false } = {}) {
    return new Conversation(this, this.#live(), this.#native, state, explaining);
  }

  /**
   * Lets go of the mind and its conversations: a journal first writes and
   * syncs what it has not yet, and is unlocked. Using either afterwards
   * throws; closing again does nothing. Await load() and save() first.
   */
  close() {
    if (this.#running) {
      throw coded(new Error('chatmind: close() while a load, open or save runs; await it first'),
        'ERR_CHATMIND_BUSY');
    }
    minds.unregister(this.#native);
    this.#native.free();
  }

  #live() {
    if (!this.#native.handle) throw closedError('the mind');
    return this.#native.handle;
  }

  async #run(fn, args, path) {
    const handle = this.#live();
    ++this.#running;
    try {
      await offTheLoop(fn, [handle, ...args], path);
    } finally {
      --this.#running;
    }
  }
}

/** One conversation over a Mind. Use it from the thread that made it. */
class Conversation {
  // Held so that the mind lives as long as its conversations.
  #mind;
  #native;
  #error = Buffer.alloc(ERROR_SIZE);
  // Where the library puts the address of the reply, a `const char16_t *`.
  #reply = Buffer.alloc(8);
  #explaining = false;

  constructor(mind, mindHandle, mindNative, state, explaining) {
    this.#mind = mind;
    const handle = [null];
    if (c.conversation_new(mindHandle, handle, this.#error)) throw failureIn(this.#error);
    this.#native = new NativeConversation(handle[0], mindNative);
    mindNative.conversations.add(this.#native);
    conversations.register(this, this.#native, this.#native);
    if (state !== undefined && state !== null) {
      if (!ArrayBuffer.isView(state)) {
        throw coded(new TypeError('chatmind: state is a Buffer or Uint8Array'),
          'ERR_INVALID_ARG_TYPE');
      }
      this.#check(c.conversation_restore(this.#native.handle, state, state.byteLength, this.#error));
    }
    if (explaining) this.explaining = true;
  }

  /**
   * Answers one line of user text and teaches the mind the pair (previous
   * reply, text); anything after a NUL character is ignored. A character
   * that Windows-1251 lacks throws a RangeError that names it, and nothing
   * is sent.
   */
  reply(line) {
    if (typeof line !== 'string') text(line, 'the text');
    if (c.conversation_reply_utf16(this.#native.handle, line, this.#reply, this.#error)) {
      throw this.#failure();
    }
    return koffi.decode(this.#reply, 'const char16_t *');
  }

  /** Whether replies record why they were given (false at first). */
  get explaining() {
    return this.#explaining;
  }

  set explaining(on) {
    this.#check(c.conversation_set_explaining(this.#native.handle, on ? 1 : 0, this.#error));
    this.#explaining = Boolean(on);
  }

  /** Why the last reply was given, or null when explaining is off. */
  explain() {
    if (!this.#explaining) return null;
    const record = {};
    this.#check(c.conversation_explanation(this.#native.handle, record, this.#error));
    const summary = [null];
    const learnedSummary = [null];
    this.#check(c.conversation_summary(this.#native.handle, summary, learnedSummary, this.#error));
    const count = Number(record.word_count);
    return {
      source: c.source_name(record.source),
      sentence: record.sentence,
      key: record.key,
      indexEntry: record.index_entry,
      words: count ? koffi.decode(record.words, 'const char *', count) : [],
      learned: Boolean(record.learned),
      learnedKey: record.learned_key,
      learnedReply: record.learned_reply,
      summary: summary[0],
      learnedSummary: learnedSummary[0],
    };
  }

  /** The conversation as bytes, to park it: Mind#conversation({ state }) goes on from them. */
  state() {
    const bytes = [null];
    const size = [0];
    this.#check(c.conversation_state(this.#native.handle, bytes, size, this.#error));
    const length = Number(size[0]);
    return length ? Buffer.from(new Uint8Array(koffi.view(bytes[0], length))) : Buffer.alloc(0);
  }

  #check(status) {
    if (status) throw this.#failure();
  }

  #failure() {
    if (!this.#native.handle) return closedError("the conversation's mind");
    return failureIn(this.#error);
  }
}

module.exports = { Mind, Conversation };
