'use strict';
// The shared library of chatmind's C interface (chatmind_c.h), loaded once,
// with each function declared once through koffi, so that a reply is one
// cheap foreign call.

const fs = require('node:fs');
const path = require('node:path');
const koffi = require('koffi');

// The interface this package speaks: a library of another major version
// would not match the declarations below, nor one of an older minor version
// have all of them.
const VERSION_MAJOR = 1;
const VERSION_MINOR = 3;

const LIBRARY_NAMES = { win32: 'chatmind_c.dll', darwin: 'libchatmind_c.dylib' };
const LIBRARY_NAME = LIBRARY_NAMES[process.platform] || 'libchatmind_c.so';

// Where the install script puts the library and the bundled mind.
const NATIVE_DIR = path.join(__dirname, '..', 'native');

// chatmind_status
const Status = Object.freeze({
  OK: 0,
  INVALID_ARGUMENT: 1,
  NO_MEMORY: 2,
  IO: 3,
  ENCODING: 4,
  CORRUPTION: 5,
  INTERNAL: 6,
  NOT_FOUND: 7,
  BUSY: 8,
  UNSUPPORTED: 9,
});

// chatmind_encoding
const ENCODING_UTF8 = 0;

// chatmind_journal_sync, by the names the package takes.
const JOURNAL_SYNCS = Object.freeze({ 'every-pair': 0, grouped: 1, system: 2 });

const ASYNC_STACK_SIZE = 1 << 20;

const ERROR_MESSAGE_SIZE = 1024;
// struct chatmind_error: the status, the system's error, the message.
const ERROR_SIZE = 8 + ERROR_MESSAGE_SIZE;

function load() {
  const file = path.join(NATIVE_DIR, LIBRARY_NAME);
  if (!fs.existsSync(file)) {
    throw new Error(
      `chatmind: its library ${file} is missing; install the package with ` +
        "'npm install ./node' from a chatmind checkout, which builds it",
    );
  }
  // Loads, saves and opens run on koffi's stacks for calls off the event
  // loop, 128 kiB unless told otherwise, and reading a mind file takes half
  // of that at once. Koffi's settings are fixed once it has loaded a
  // library: if the host loaded one first, they stand as the host left them.
  try {
    koffi.config({ ...koffi.config(), async_stack_size: ASYNC_STACK_SIZE });
  } catch {
    // Loaded first by the host.
  }
  const library = koffi.load(file);
  const version = library.func('int chatmind_version(void)')();
  const major = Math.floor(version / 10000);
  const minor = Math.floor(version / 100) % 100;
  if (major !== VERSION_MAJOR || minor < VERSION_MINOR) {
    throw new Error(
      `chatmind: ${file} has the C interface ${major}.${minor}, this package needs ` +
        `${VERSION_MAJOR}.${VERSION_MINOR} or a later ${VERSION_MAJOR}.x`,
    );
  }
  koffi.opaque('chatmind_options');
  koffi.opaque('chatmind_journal_options');
  koffi.opaque('chatmind_mind');
  koffi.opaque('chatmind_conversation');
  // Calls that run off the event loop fill a record of their own; the
  // others fill a buffer of their caller's, read only when they fail.
  koffi.struct('chatmind_error', {
    status: 'int',
    system_error: 'int',
    message: koffi.array('char', ERROR_MESSAGE_SIZE, 'String'),
  });
  koffi.struct('chatmind_explanation', {
    source: 'int',
    sentence: 'const char *',
    key: 'const char *',
    index_entry: 'const char *',
    words: 'const char **',
    word_count: 'size_t',
    learned: 'int',
    learned_key: 'const char *',
    learned_reply: 'const char *',
  });
  const declarations = [
    'int chatmind_options_new(_Out_ chatmind_options **options, void *error)',
    'void chatmind_options_free(chatmind_options *options)',
    'int chatmind_options_set_encoding(chatmind_options *options, int encoding, void *error)',
    'int chatmind_options_set_fallback(chatmind_options *options, const char *reply, void *error)',
    'int chatmind_options_set_learning(chatmind_options *options, int learning, void *error)',
    'int chatmind_mind_new(chatmind_options *options, _Out_ chatmind_mind **mind, void *error)',
    'void chatmind_mind_free(chatmind_mind *mind)',
    'int chatmind_mind_load(chatmind_mind *mind, const char *path, _Out_ chatmind_error *error)',
    'int chatmind_mind_save(chatmind_mind *mind, const char *path, _Out_ chatmind_error *error)',
    'int chatmind_journal_options_new(_Out_ chatmind_journal_options **options, void *error)',
    'void chatmind_journal_options_free(chatmind_journal_options *options)',
    'int chatmind_journal_options_set_sync(chatmind_journal_options *options, int sync, void *error)',
    'int chatmind_mind_open(chatmind_mind *mind, const char *path, chatmind_journal_options *options, _Out_ chatmind_error *error)',
    'int chatmind_mind_journal_status(chatmind_mind *mind, void *error)',
    'int chatmind_conversation_new(chatmind_mind *mind, _Out_ chatmind_conversation **conversation, void *error)',
    'void chatmind_conversation_free(chatmind_conversation *conversation)',
    // Replies speak UTF-16, a JavaScript string's own form, which V8 copies
    // where UTF-8 would be decoded and encoded. The reply's address lands in
    // a buffer of the conversation's: marshalling it as an output parameter
    // costs more than reading it from there.
    'int chatmind_conversation_reply_utf16(chatmind_conversation *conversation, const char16_t *text, void *reply, void *error)',
    'int chatmind_conversation_set_explaining(chatmind_conversation *conversation, int explaining, void *error)',
    'int chatmind_conversation_explanation(chatmind_conversation *conversation, _Out_ chatmind_explanation *explanation, void *error)',
    'int chatmind_conversation_summary(chatmind_conversation *conversation, _Out_ const char **summary, _Out_ const char **learned, void *error)',
    'int chatmind_conversation_state(chatmind_conversation *conversation, _Out_ void **bytes, _Out_ size_t *size, void *error)',
    'int chatmind_conversation_restore(chatmind_conversation *conversation, const void *bytes, size_t size, void *error)',
    'const char *chatmind_source_name(int source)',
  ];
  const functions = {};
  for (const declaration of declarations) {
    const fn = library.func(declaration);
    functions[fn.info.name.replace(/^chatmind_/, '')] = fn;
  }
  return functions;
}

module.exports = {
  c: load(),
  koffi,
  Status,
  ENCODING_UTF8,
  JOURNAL_SYNCS,
  ERROR_SIZE,
  BUNDLED_MIND: path.join(NATIVE_DIR, 'default.mind'),
};
