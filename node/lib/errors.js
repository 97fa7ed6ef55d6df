'use strict';
// What the C interface's failures become in JavaScript: one table, from
// each chatmind_status, with the system's error where one caused it.

const util = require('node:util');
const { Status } = require('./native');

/**
 * A mind file, journal or state that chatmind could not read, write or
 * use, as Node's own file errors are: `code` ('ENOENT', 'EBUSY', 'EIO',
 * ...) tells programs what went wrong, `path` names the file where there is
 * one, and `message` is chatmind's sentence for people.
 */
class ChatmindError extends Error {
  constructor(message, { code, kind, systemError = 0, path } = {}) {
    super(message);
    this.name = 'ChatmindError';
    /** A Node-style code: 'ENOENT', 'EBUSY', 'EACCES', 'EIO', 'EILSEQ', ... */
    this.code = code;
    /** chatmind's kind of failure, as the C++ library names it: 'not_found', 'busy', ... */
    this.kind = kind;
    /** The system's error number behind it (errno, or GetLastError on Windows); 0 if none. */
    this.systemError = systemError;
    if (path !== undefined) this.path = path;
  }
}

// Each failure: the class of error it becomes, chatmind's kind, and the
// code, which a file's failure takes from the system's error where the
// system names it.
const FAILURES = new Map([
  [Status.INVALID_ARGUMENT, { type: TypeError, kind: 'invalid_argument', code: 'ERR_INVALID_ARG_VALUE' }],
  [Status.NO_MEMORY, { type: ChatmindError, kind: 'no_memory', code: 'ENOMEM' }],
  [Status.IO, { type: ChatmindError, kind: 'io_error', code: 'EIO', fromSystem: true }],
  [Status.ENCODING, { type: RangeError, kind: 'encoding', code: 'ERR_CHATMIND_ENCODING' }],
  [Status.CORRUPTION, { type: ChatmindError, kind: 'corruption', code: 'EILSEQ' }],
  [Status.INTERNAL, { type: Error, kind: 'internal', code: 'ERR_CHATMIND_INTERNAL' }],
  [Status.NOT_FOUND, { type: ChatmindError, kind: 'not_found', code: 'ENOENT' }],
  [Status.BUSY, { type: ChatmindError, kind: 'busy', code: 'EBUSY' }],
  [Status.UNSUPPORTED, { type: ChatmindError, kind: 'unsupported', code: 'ENOTSUP' }],
]);

// GetLastError values by the names Node gives the same failures.
const WINDOWS_CODES = new Map([
  [2, 'ENOENT'], [3, 'ENOENT'], [5, 'EACCES'], [19, 'EROFS'], [32, 'EBUSY'], [33, 'EBUSY'],
  [39, 'ENOSPC'], [80, 'EEXIST'], [112, 'ENOSPC'], [183, 'EEXIST'],
]);

function systemCode(systemError) {
  if (!systemError) return undefined;
  if (process.platform === 'win32') return WINDOWS_CODES.get(systemError);
  try {
    return util.getSystemErrorName(-systemError);
  } catch {
    return undefined;
  }
}

/** `error`, with `code` as Node's errors have it. */
function coded(error, code) {
  error.code = code;
  return error;
}

/**
 * The error for a failure with `status`, `systemError` and `message`, about
 * the file at `path` if given.
 */
function failure(status, systemError, message, path) {
  const known = FAILURES.get(status) || FAILURES.get(Status.INTERNAL);
  const code = (known.fromSystem && systemCode(systemError)) || known.code;
  if (known.type !== ChatmindError) return coded(new known.type(message), code);
  return new ChatmindError(message, { code, kind: known.kind, systemError, path });
}

/** The error that a chatmind_error record describes. */
function failureOf(record, path) {
  return failure(record.status, record.system_error, record.message, path);
}

/** The error that a chatmind_error buffer holds. */
function failureIn(buffer, path) {
  const end = buffer.indexOf(0, 8);
  const message = buffer.toString('utf8', 8, end < 0 ? buffer.length : end);
  return failure(buffer.readInt32LE(0), buffer.readInt32LE(4), message, path);
}

module.exports = { ChatmindError, coded, failureOf, failureIn };
