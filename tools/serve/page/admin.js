// The admin page of `chatmind serve`: the pairs that conversations taught the
// mind, newest first, to approve, reject or forget, and a box to forget any
// pair. The admin token lives in sessionStorage, so that a tab asks for it
// once and drops it when it closes; it goes to this server only, as a bearer
// token.
'use strict';

const TOKEN_KEY = 'chatmind.admin-token';
// The most pairs the server lists at once; the list is paged through whole.
const PAGE_SIZE = 1000;
// Rows beyond this would slow the page down and help no one.
const SHOWN_PAIRS = 1000;
const REFRESH_MS = 5000;
const ANSWER_TIMEOUT_MS = 30000;
// Enough of a conversation id to tell conversations apart at a glance.
const SHORT_ID_LENGTH = 8;

const session = document.getElementById('session');
const refreshButton = document.getElementById('refresh');
const signOutButton = document.getElementById('sign-out');
const statusLine = document.getElementById('status');
const signInForm = document.getElementById('sign-in');
const signInProblem = document.getElementById('sign-in-problem');
const tokenField = document.getElementById('token');
const curation = document.getElementById('curation');
const filterField = document.getElementById('filter');
const summary = document.getElementById('summary');
const table = document.getElementById('pairs');
const rows = document.getElementById('rows');
const emptyNote = document.getElementById('empty');
const forgetForm = document.getElementById('forget');
const forgetKey = document.getElementById('forget-key');
const forgetReply = document.getElementById('forget-reply');
const forgetStatus = document.getElementById('forget-status');

// A failed request, with a message for the reader, the HTTP status (0 when
// none came) and the server's error code.
class Problem extends Error {
  constructor(message, status = 0, code = '') {
    super(message);
    this.status = status;
    this.code = code;
  }
}

// Storage may be disabled; the token then lasts until the page is left.
function readStoredToken() {
  try {
    return sessionStorage.getItem(TOKEN_KEY);
  } catch {
    return null;
  }
}

function storeToken(value) {
  try {
    if (value === null) {
      sessionStorage.removeItem(TOKEN_KEY);
    } else {
      sessionStorage.setItem(TOKEN_KEY, value);
    }
  } catch {
    // Nothing to do: see readStoredToken.
  }
}

let token = readStoredToken();
// Whether the server has accepted the token this tab holds.
let signedIn = false;
// The pairs shown, newest first, and how many the server listed.
let pairs = [];
let total = 0;
let updatedAt = null;
// A refresh under way, whether another is due once it ends, and the timer
// of the next automatic one.
let refreshing = null;
let refreshAgain = false;
let refreshTimer = 0;
// Counts the page's own changes: a list fetched while one was made is stale.
let changes = 0;
// The ids of pairs whose approval or rejection is on its way.
const pairsInFlight = new Set();
// Each pair's row, kept while the pair is listed so that a refresh moves no
// row it need not move, and the focus stays where it was.
const rowsById = new Map();

// Unreachable, or an answer that is not the API's.
const UNREACHABLE = 'The server cannot be reached. Check that chatmind serve is running; ' +
    'the list refreshes on its own once it answers.';
const UNREADABLE = 'The server sent an answer this page cannot read. Please try again.';

function unencodable(serverMessage) {
  const named = /«(.+?)»(?:\s*\((U\+[0-9A-F]+)\))?/u.exec(serverMessage || '');
  let character = 'a character';
  if (named) character = named[2] ? `«${named[1]}» (${named[2]})` : `«${named[1]}»`;
  return `The key or the reply holds ${character}, which a mind cannot hold, ` +
      'so the mind holds no such pair.';
}

// Plain words for an error answer that every request may meet; callers word
// the ones that depend on what was asked.
function describe(error) {
  switch (error.code) {
    case 'not_found':
      return 'This server no longer lets anyone curate its mind: it was started again without ' +
          'an admin token.';
    case 'unencodable_text':
      return unencodable(error.message);
    case 'bad_pair':
      return 'Type both a key and a reply.';
    case 'shutting_down':
      return 'The server is shutting down. Please try again once it is running again.';
    default:
      return typeof error.message === 'string' && error.message ?
          `The server could not do it: ${error.message}.` :
          `The server could not do it. Please try again.`;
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

// Sends one request with the token; resolves to the JSON answer (null when
// there is none) or rejects with a Problem.
async function call(method, path, body) {
  let headers;
  try {
    headers = new Headers({Authorization: `Bearer ${token}`});
  } catch {
    // A header carries only Latin-1: no server's token holds other characters.
    throw new Problem('The token holds characters that no token has.', 401);
  }
  const request =
      {method, headers, cache: 'no-store', signal: AbortSignal.timeout(ANSWER_TIMEOUT_MS)};
  if (body !== undefined) {
    headers.set('Content-Type', 'application/json');
    request.body = JSON.stringify(body);
  }
  let response;
  try {
    response = await fetch(path, request);
  } catch (failure) {
    throw new Problem(
        failure.name === 'TimeoutError' ? 'The server did not answer in time. Please try again.' :
                                          UNREACHABLE);
  }
  if (!response.ok) {
    const error = await errorOf(response);
    throw new Problem(describe(error), response.status, error.code);
  }
  if (response.status === 204) return null;
  try {
    return await response.json();
  } catch {
    throw new Problem(UNREADABLE);
  }
}

function say(line, message, isError = false) {
  // The same words again would be read out again.
  if (line.textContent === message && line.classList.contains('error') === isError) return;
  line.textContent = message;
  line.classList.toggle('error', isError && message !== '');
}

function plural(count, noun) {
  return `${count.toLocaleString()} ${noun}${count === 1 ? '' : 's'}`;
}

function quoted(pair) {
  return `«${pair.key}» → «${pair.reply}»`;
}

// A listed pair, or null for what is not one.
function pairOf(listed) {
  if (!listed || typeof listed !== 'object' || !Number.isSafeInteger(listed.id) ||
      typeof listed.key !== 'string' || typeof listed.reply !== 'string') {
    return null;
  }
  return {
    id: listed.id,
    key: listed.key,
    reply: listed.reply,
    state: listed.state === 'pending' ? 'pending' : 'learned',
    conversation: typeof listed.conversation === 'string' ? listed.conversation : null,
    time: typeof listed.time === 'string' ? listed.time : null,
  };
}

// Every page of the list, oldest first; keeps the newest SHOWN_PAIRS.
async function fetchPairs() {
  const newest = [];
  let count = 0;
  let after = null;
  do {
    const query = new URLSearchParams({limit: String(PAGE_SIZE)});
    if (after !== null) query.set('after', after);
    const page = await call('GET', `v1/mind/learned?${query}`);
    if (!page || !Array.isArray(page.pairs)) throw new Problem(UNREADABLE);
    for (const listed of page.pairs) {
      const pair = pairOf(listed);
      if (pair) newest.push(pair);
    }
    count += page.pairs.length;
    if (newest.length > SHOWN_PAIRS) newest.splice(0, newest.length - SHOWN_PAIRS);
    after = typeof page.next === 'string' ? page.next : null;
  } while (after !== null);
  return {pairs: newest.reverse(), total: count};
}

// A cell of the column `label`; a card names it on a narrow screen.
function cell(label, content) {
  const element = document.createElement('td');
  element.setAttribute('role', 'cell');
  element.className = label.toLowerCase();
  element.dataset.label = label;
  element.append(content);
  return element;
}

function russianCell(label, text) {
  const element = cell(label, text);
  element.lang = 'ru';
  return element;
}

function stateCell(pair) {
  const badge = document.createElement('span');
  badge.className = `badge ${pair.state}`;
  badge.textContent = pair.state;
  return cell('State', badge);
}

function conversationCell(pair) {
  if (!pair.conversation) return cell('Conversation', 'unknown');
  const code = document.createElement('code');
  code.textContent = pair.conversation.slice(0, SHORT_ID_LENGTH);
  code.title = pair.conversation;
  return cell('Conversation', code);
}

function timeCell(pair) {
  const when = pair.time ? new Date(pair.time) : null;
  if (!when || Number.isNaN(when.getTime())) return cell('Time', 'unknown');
  const time = document.createElement('time');
  time.dateTime = pair.time;
  // The date over the time of day keeps the column narrow.
  time.append(
      when.toLocaleDateString(undefined, {dateStyle: 'medium'}), document.createElement('br'),
      when.toLocaleTimeString(undefined, {timeStyle: 'medium'}));
  return cell('Time', time);
}

function actionButton(action, label, pair, primary = false) {
  const button = document.createElement('button');
  button.type = 'button';
  button.dataset.action = action;
  button.textContent = label;
  // The row's other cells say which pair; a screen reader on the button alone
  // hears it too.
  button.setAttribute('aria-label', `${label} ${quoted(pair)}`);
  if (primary) button.className = 'primary';
  return button;
}

function actionsCell(pair) {
  const element = document.createElement('td');
  element.setAttribute('role', 'cell');
  element.className = 'actions';
  if (pair.state === 'pending') {
    element.append(
        actionButton('approve', 'Approve', pair, true), actionButton('reject', 'Reject', pair));
  } else {
    element.append(actionButton('forget', 'Forget', pair));
  }
  return element;
}

function rowElement(pair) {
  const row = document.createElement('tr');
  row.setAttribute('role', 'row');
  row.dataset.id = String(pair.id);
  row.dataset.state = pair.state;
  row.append(
      russianCell('Key', pair.key), russianCell('Reply', pair.reply), stateCell(pair),
      conversationCell(pair), timeCell(pair), actionsCell(pair));
  return row;
}

// The row of `pair`, made anew only when its state changed.
function rowFor(pair) {
  const kept = rowsById.get(pair.id);
  if (kept && kept.dataset.state === pair.state) return kept;
  const row = rowElement(pair);
  if (updatedAt !== null) row.classList.add('fresh');
  rowsById.set(pair.id, row);
  return row;
}

function matching(words) {
  if (!words) return pairs;
  return pairs.filter(
      (pair) => pair.key.toLocaleLowerCase().includes(words) ||
          pair.reply.toLocaleLowerCase().includes(words));
}

function describeList(shown, words) {
  const pending = pairs.filter((pair) => pair.state === 'pending').length.toLocaleString();
  const listed = total > pairs.length ?
      `The newest ${pairs.length.toLocaleString()} of ${plural(total, 'pair')} are shown; ` +
          `${pending} of them wait for review` :
      `${plural(total, 'pair')}, ${pending} waiting for review`;
  const filtered = words ? `; ${shown.length.toLocaleString()} match the filter` : '';
  const updated = updatedAt.toLocaleTimeString(undefined, {timeStyle: 'medium'});
  return `${listed}${filtered}. Updated at ${updated}.`;
}

// Shows the pairs that match the filter. Rows already in place stay put, so
// that a refresh keeps the focus and the scroll where they were.
function render() {
  const words = filterField.value.trim().toLocaleLowerCase();
  const shown = matching(words);
  const focusedIndex = [...rows.children].findIndex((row) => row.contains(document.activeElement));
  const wanted = shown.map(rowFor);
  const kept = new Set(wanted);
  for (const row of [...rows.children]) {
    if (!kept.has(row)) row.remove();
  }
  // What is left is in order already: only new rows go in between.
  wanted.forEach((row, index) => {
    if (rows.children[index] !== row) rows.insertBefore(row, rows.children[index] || null);
    if (pairsInFlight.has(Number(row.dataset.id))) {
      row.setAttribute('aria-busy', 'true');
    } else {
      row.removeAttribute('aria-busy');
    }
  });
  const listed = new Set(pairs.map((pair) => pair.id));
  for (const id of rowsById.keys()) {
    if (!listed.has(id)) rowsById.delete(id);
  }
  // A row that held the focus went away: the one now in its place takes it.
  if (focusedIndex >= 0 && !rows.contains(document.activeElement)) {
    const next = rows.children[Math.min(focusedIndex, rows.children.length - 1)];
    (next ? next.querySelector('button') : filterField).focus();
  }

  const loaded = updatedAt !== null;
  table.hidden = !loaded || shown.length === 0;
  emptyNote.hidden = !loaded || shown.length > 0;
  emptyNote.textContent = pairs.length === 0 ? 'Nothing was taught since the mind was last saved.' :
                                               `No pair matches «${filterField.value.trim()}».`;
  summary.textContent = loaded ? describeList(shown, words) : 'The list has not come yet.';
}

function scheduleRefresh() {
  clearTimeout(refreshTimer);
  if (signedIn) refreshTimer = setTimeout(refresh, REFRESH_MS);
}

// A problem of the list stands in the status line until a refresh succeeds;
// what an action reported stays until the next action.
let listProblemShown = false;

function report(message, isError = false) {
  say(statusLine, message, isError);
  listProblemShown = false;
}

function showListProblem(message) {
  say(statusLine, message, true);
  listProblemShown = true;
}

function clearListProblem() {
  if (listProblemShown) report('');
}

// Fetches the list and shows it, or what kept it away.
async function fetchAndShow() {
  const asked = token;
  const changesBefore = changes;
  let list;
  try {
    list = await fetchPairs();
  } catch (problem) {
    if (token === asked) showRefreshProblem(problem);
    return;
  }
  // Signed out meanwhile, or the page changed the mind since it asked.
  if (token !== asked) return;
  if (!signedIn) enter();
  if (changes !== changesBefore) {
    refreshAgain = true;
    return;
  }
  pairs = list.pairs;
  total = list.total;
  updatedAt = new Date();
  clearListProblem();
  render();
}

function showRefreshProblem(problem) {
  if (problem.status === 401) {
    refused();
  } else if (signedIn || readStoredToken() !== null) {
    // This tab's token was accepted before: the server is what failed, and
    // the list waits for it.
    if (!signedIn) enter();
    render();
    showListProblem(problem.message);
  } else {
    token = null;
    signInProblem.textContent = problem.message;
    signInProblem.hidden = false;
  }
}

// Fetches the list again and shows it; one refresh at a time, and one more
// if asked meanwhile. Automatic refreshes wait while the tab is hidden. The
// table is busy while it runs.
function refresh() {
  if (refreshing) {
    refreshAgain = true;
    return;
  }
  clearTimeout(refreshTimer);
  if (!token || (signedIn && document.hidden)) return;
  table.setAttribute('aria-busy', 'true');
  refreshing = fetchAndShow().finally(() => {
    refreshing = null;
    table.setAttribute('aria-busy', 'false');
    if (refreshAgain) {
      refreshAgain = false;
      refresh();
    } else {
      scheduleRefresh();
    }
  });
}

// The token was accepted: the tab keeps it and shows the list.
function enter() {
  const typing = signInForm.contains(document.activeElement);
  signedIn = true;
  storeToken(token);
  signInForm.hidden = true;
  signInProblem.hidden = true;
  session.hidden = false;
  curation.hidden = false;
  if (typing) filterField.focus();
}

function forgetList() {
  pairs = [];
  total = 0;
  updatedAt = null;
  rowsById.clear();
  rows.replaceChildren();
  summary.textContent = '';
  say(forgetStatus, '');
  forgetForm.reset();
}

function showSignIn(problem = '') {
  clearTimeout(refreshTimer);
  signedIn = false;
  token = null;
  storeToken(null);
  forgetList();
  curation.hidden = true;
  session.hidden = true;
  signInForm.hidden = false;
  signInProblem.textContent = problem;
  signInProblem.hidden = problem === '';
  tokenField.value = '';
  tokenField.focus();
}

// A 401: the token typed was wrong, or the server no longer takes the one
// this tab held (it may have restarted with another).
function refused() {
  report('');
  showSignIn(
      signedIn || readStoredToken() ?
          'The server no longer accepts the token this tab held; it may have been started again ' +
              'with another. Please type the admin token again.' :
          'The server did not accept that token. Please check it and type it again.');
}

// After the page changed the mind: the list, fetched again, shows how it
// stands now.
function changed() {
  changes += 1;
  render();
  refresh();
}

function withoutPair(id) {
  pairs = pairs.filter((pair) => pair.id !== id);
  total = Math.max(0, total - 1);
}

async function review(pair, approve) {
  pairsInFlight.add(pair.id);
  render();
  try {
    const answer =
        await call('POST', `v1/mind/learned/${pair.id}/${approve ? 'approve' : 'reject'}`);
    if (approve) {
      pairs = pairs.map((shown) => (shown.id === pair.id ? pairOf(answer) || shown : shown));
      report(`Approved ${quoted(pair)}: the mind answers from it now.`);
    } else {
      withoutPair(pair.id);
      report(`Rejected ${quoted(pair)}: the mind will not learn it.`);
    }
  } catch (problem) {
    if (problem.status === 401) {
      refused();
      return;
    }
    const words = {
      not_pending: 'Someone else has already reviewed this pair. The list now shows how it stands.',
      unknown_pair: 'This pair is no longer waiting for review: someone else rejected it, or the ' +
          'server was started again. The list now shows how it stands.',
    };
    report(words[problem.code] || problem.message, true);
  } finally {
    pairsInFlight.delete(pair.id);
  }
  if (signedIn) changed();
}

function confirmForgetting(key, reply) {
  return window.confirm(
      `Forget this pair?\n\nKey: ${key}\nReply: ${reply}\n\n` +
      'The mind will no longer answer the key with this reply.');
}

// Forgets every pair with `key` and `reply`, and tells how it went through
// `tell(message, isError)`. Resolves to whether any was forgotten.
async function forget(key, reply, tell) {
  if (!confirmForgetting(key, reply)) return false;
  try {
    const {forgotten} = await call('POST', 'v1/mind/forget', {key, reply});
    const count = Number(forgotten) || 0;
    pairs = pairs.filter(
        (pair) => !(pair.state === 'learned' && pair.key === key && pair.reply === reply));
    tell(`Forgot ${plural(count, 'pair')} ${quoted({key, reply})}.`);
    changed();
    return true;
  } catch (problem) {
    if (problem.status === 401) {
      refused();
    } else if (problem.code === 'unknown_pair') {
      tell(`The mind holds no pair ${quoted({key, reply})}, so nothing was forgotten.`, true);
    } else {
      tell(problem.message, true);
    }
    return false;
  }
}

rows.addEventListener('click', (event) => {
  const button = event.target.closest('button[data-action]');
  if (!button) return;
  const id = Number(button.closest('tr').dataset.id);
  const pair = pairs.find((shown) => shown.id === id);
  if (!pair || pairsInFlight.has(id)) return;
  if (button.dataset.action === 'forget') {
    forget(pair.key, pair.reply, report);
  } else {
    review(pair, button.dataset.action === 'approve');
  }
});

signInForm.addEventListener('submit', (event) => {
  event.preventDefault();
  const typed = tokenField.value.trim();
  if (!typed || refreshing) return;
  token = typed;
  report('');
  refresh();
});

forgetForm.addEventListener('submit', async (event) => {
  event.preventDefault();
  const tell = (message, isError) => say(forgetStatus, message, isError);
  if (await forget(forgetKey.value, forgetReply.value, tell)) forgetForm.reset();
});

signOutButton.addEventListener('click', () => {
  showSignIn();
  report('Signed out: this tab no longer holds the admin token.');
});
refreshButton.addEventListener('click', refresh);
filterField.addEventListener('input', render);
// A row is new only once.
rows.addEventListener('animationend', (event) => event.target.classList.remove('fresh'));
document.addEventListener('visibilitychange', () => {
  if (!document.hidden && signedIn) refresh();
});

if (token) {
  refresh();
} else {
  showSignIn();
}
