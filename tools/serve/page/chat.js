// The chat page of `chatmind serve`. It talks to the server's JSON API and
// keeps the conversation id and transcript in localStorage, so that a reload
// shows the conversation again and goes on with it.
'use strict';

const CONVERSATION_KEY = 'chatmind.conversation';
const EXPLAIN_KEY = 'chatmind.explain';
// Older entries are dropped from storage so that a long chat never fills it.
const KEPT_ENTRIES = 500;
const ANSWER_TIMEOUT_MS = 30000;
// A server answers 503 while it stops or cannot reach the store it shares
// with other servers, and a proxy in front of several answers 502 or 504
// when it got no answer from one: during a restart of one of several
// servers, the same request a moment later finds one that answers. Such a
// request is sent once more, after the server's Retry-After (up to a few
// seconds) or a short pause.
const TRY_AGAIN_STATUSES = new Set([502, 503, 504]);
const TRY_AGAIN_PAUSE_MS = 500;
const LONGEST_TRY_AGAIN_PAUSE_MS = 3000;
// Only a slow reply is worth a word in the status line.
const SLOW_REPLY_MS = 1000;
// The kinds of kept entries, and the class of the list item that shows each
// (apart from the class of the text inside it).
const TURN_CLASSES = {
  said: 'user',
  reply: 'bot',
  notice: 'note'
};

const transcript = document.getElementById('transcript');
const composer = document.getElementById('composer');
const field = document.getElementById('message');
const sendButton = document.getElementById('send');
const explainSwitch = document.getElementById('explain');
const newButton = document.getElementById('new-conversation');
const statusLine = document.getElementById('status');

// A failed request, with a message for the reader and the server's code.
class Problem extends Error {
  constructor(message, code = '') {
    super(message);
    this.code = code;
  }
}

// Storage may be disabled or full; the page then works but forgets on reload.
function readStored(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function store(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch {
    // Nothing to do: see readStored.
  }
}

// {id: the server's conversation id or null before the first line,
//  entries: [{kind: "said"|"reply"|"notice", text, explanation?}]}
function loadConversation() {
  try {
    const kept = JSON.parse(readStored(CONVERSATION_KEY));
    if (kept && Array.isArray(kept.entries)) {
      return {
        id: typeof kept.id === 'string' ? kept.id : null,
        entries: kept.entries.filter(
            (entry) =>
                entry && Object.hasOwn(TURN_CLASSES, entry.kind) && typeof entry.text === 'string'),
      };
    }
  } catch {
    // A damaged store starts a new conversation.
  }
  return {id: null, entries: []};
}

let conversation = loadConversation();

function saveConversation() {
  conversation.entries = conversation.entries.slice(-KEPT_ENTRIES);
  store(CONVERSATION_KEY, JSON.stringify(conversation));
}

function paragraph(className, text) {
  const element = document.createElement('p');
  element.className = className;
  element.textContent = text;
  return element;
}

// The speaker's name, for screen readers; the layout shows it to the eye.
function speaker(name) {
  const element = document.createElement('span');
  element.className = 'visually-hidden';
  element.textContent = `${name}: `;
  return element;
}

function explanationElement({summary, learned}) {
  const element = paragraph('explanation', summary);
  if (learned) {
    element.append(document.createElement('br'), `Learned: «${learned.key}» → «${learned.reply}»`);
  }
  return element;
}

function entryElement(entry) {
  const item = document.createElement('li');
  item.className = `turn ${TURN_CLASSES[entry.kind]}`;
  if (entry.kind === 'said') {
    item.append(speaker('You'), paragraph('said', entry.text));
  } else if (entry.kind === 'reply') {
    const reply = paragraph('reply', entry.text);
    reply.lang = 'ru';
    item.append(speaker('chatmind'), reply);
    if (entry.explanation) item.append(explanationElement(entry.explanation));
  } else {
    item.append(paragraph('notice', entry.text));
  }
  return item;
}

// Shows a new item; what a reload brings back just stands there.
function showAtEnd(item) {
  item.classList.add('fresh');
  transcript.append(item);
  transcript.scrollTop = transcript.scrollHeight;
  return item;
}

// Shows `entry` and keeps it for the next visit.
function record(entry) {
  conversation.entries.push(entry);
  saveConversation();
  return showAtEnd(entryElement(entry));
}

// An error is shown but not kept: after a reload it no longer matters.
function showError(message) {
  const item = document.createElement('li');
  item.className = 'turn problem';
  const text = paragraph('error', message);
  text.setAttribute('role', 'alert');
  item.append(text);
  showAtEnd(item);
}

function say(message) {
  statusLine.textContent = message;
}

function unreadableCharacter(serverMessage) {
  const named = /«(.+?)»(?:\s*\((U\+[0-9A-F]+)\))?/u.exec(serverMessage || '');
  if (!named) return 'The message holds a character the bot cannot read. Please leave it out.';
  const character = named[2] ? `«${named[1]}» (${named[2]})` : `«${named[1]}»`;
  return `The message holds a character the bot cannot read: ${character}. Please leave it out.`;
}

// Plain words for an error answer; never a status code or raw JSON.
function describe(status, error, retryAfter) {
  switch (status) {
    case 413:
      return 'That message is too long for the server. Please send a shorter one.';
    case 422:
      return unreadableCharacter(error.message);
    case 429: {
      const seconds = Number.parseInt(retryAfter, 10);
      const when = seconds > 0 ? `in ${seconds} seconds` : 'in a little while';
      return 'The server is holding too many conversations to open a new one. ' +
          `Please try again ${when}.`;
    }
    case 503:
      return error.code === 'shutting_down' ?
          'The server is shutting down. Please try again once it is running again.' :
          'The server cannot answer just now. Please try again in a moment.';
    default:
      return typeof error.message === 'string' && error.message ?
          error.message :
          'The server could not answer. Please try again.';
  }
}

async function errorOf(response) {
  try {
    const body = await response.json();
    return body && body.error && typeof body.error === 'object' ? body.error : {};
  } catch {
    return {};
  }
}

// Sends one request; resolves to the response, or rejects with a Problem
// when none came.
async function fetchOnce(method, path, body) {
  const request = {method, cache: 'no-store', signal: AbortSignal.timeout(ANSWER_TIMEOUT_MS)};
  if (body !== undefined) {
    request.headers = {'Content-Type': 'application/json'};
    request.body = JSON.stringify(body);
  }
  try {
    return await fetch(path, request);
  } catch (failure) {
    throw new Problem(
        failure.name === 'TimeoutError' ?
            'The server did not answer in time. Please try again.' :
            'The server cannot be reached. Check that chatmind serve is running, then try again.',
    );
  }
}

function pauseBeforeTryingAgain(response) {
  const seconds = Number.parseInt(response.headers.get('Retry-After'), 10);
  const pause = seconds >= 0 ? seconds * 1000 : TRY_AGAIN_PAUSE_MS;
  return new Promise((resolve) => setTimeout(resolve, Math.min(pause, LONGEST_TRY_AGAIN_PAUSE_MS)));
}

// Sends one request, once more if the first answer says to try again;
// resolves to the JSON answer (null when there is none) or rejects with a
// Problem.
async function call(method, path, body) {
  let response = await fetchOnce(method, path, body);
  if (TRY_AGAIN_STATUSES.has(response.status)) {
    await pauseBeforeTryingAgain(response);
    response = await fetchOnce(method, path, body);
  }
  if (!response.ok) {
    const error = await errorOf(response);
    throw new Problem(
        describe(response.status, error, response.headers.get('Retry-After')), error.code);
  }
  if (response.status === 204) return null;
  try {
    return await response.json();
  } catch {
    throw new Problem('The server sent an answer this page cannot read. Please try again.');
  }
}

async function openConversation() {
  const {id} = await call('POST', 'v1/conversations');
  conversation.id = id;
  saveConversation();
}

function postLine(text) {
  const query = explainSwitch.checked ? '?explain=1' : '';
  return call(
      'POST', `v1/conversations/${encodeURIComponent(conversation.id)}/messages${query}`, {text});
}

// Sends `text` in the current conversation, opening one first when there is
// none; a conversation the server no longer knows is replaced once.
async function deliver(text) {
  if (!conversation.id) await openConversation();
  try {
    return await postLine(text);
  } catch (problem) {
    if (problem.code !== 'unknown_conversation') throw problem;
  }
  await openConversation();
  record({
    kind: 'notice',
    text: 'The server no longer knew this conversation (it may have restarted), ' +
        'so a new one was started and your message was sent again.',
  });
  return postLine(text);
}

function setBusy(busy) {
  // Read-only rather than disabled keeps the focus, and a phone's keyboard.
  field.readOnly = busy;
  field.setAttribute('aria-busy', String(busy));
  sendButton.disabled = busy;
  newButton.disabled = busy;
}

async function send(text) {
  setBusy(true);
  say('');
  const slow = setTimeout(() => say('Waiting for the reply…'), SLOW_REPLY_MS);
  const said = {kind: 'said', text};
  const saidElement = record(said);
  field.value = '';
  try {
    const answer = await deliver(text);
    const reply = {kind: 'reply', text: String(answer.reply)};
    if (answer.explanation) {
      reply.explanation = {
        summary: String(answer.explanation.summary),
        learned: answer.explanation.learned || null,
      };
    }
    record(reply);
  } catch (problem) {
    conversation.entries.splice(conversation.entries.lastIndexOf(said), 1);
    saveConversation();
    saidElement.classList.add('unsent');
    showError(problem.message);
    // The line comes back for a fix or another try.
    if (!field.value) field.value = text;
  } finally {
    clearTimeout(slow);
    say('');
    setBusy(false);
    field.focus();
  }
}

async function startOver() {
  const old = conversation.id;
  conversation = {id: null, entries: []};
  saveConversation();
  transcript.replaceChildren();
  say('Started a new conversation.');
  if (!old) return;
  setBusy(true);
  try {
    await call('DELETE', `v1/conversations/${encodeURIComponent(old)}`);
  } catch (problem) {
    if (problem.code !== 'unknown_conversation') {
      say(`Started a new conversation, but the old one could not be deleted: ${problem.message}`);
    }
  } finally {
    setBusy(false);
    field.focus();
  }
}

function showExplanations() {
  transcript.classList.toggle('explaining', explainSwitch.checked);
}

composer.addEventListener('submit', (event) => {
  event.preventDefault();
  const text = field.value.trim();
  if (text && !field.readOnly) send(text);
});
newButton.addEventListener('click', startOver);
explainSwitch.addEventListener('change', () => {
  store(EXPLAIN_KEY, explainSwitch.checked ? '1' : '0');
  showExplanations();
});

explainSwitch.checked = readStored(EXPLAIN_KEY) === '1';
showExplanations();
transcript.append(...conversation.entries.map(entryElement));
transcript.scrollTop = transcript.scrollHeight;
