/* A Windows host of chatmind_c.dll whose conversation over a journaled mind
 * is killed (TerminateProcess) while it talks or while it saves, at random
 * moments; after each kill the mind opened again must hold every pair whose
 * reply the host had given exactly once, and no pair twice.
 *
 * Usage: journal_kill_host          runs the rounds in the current directory
 *        journal_kill_host talk MIND   the host that is killed: answers each
 *                                      line of standard input on standard
 *                                      output, and saves MIND at the end.
 * CHATMIND_KILL_ROUNDS (30) and CHATMIND_KILL_SEED (1) change the run. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "chatmind/chatmind_c.h"
#include "support/c_checks.h"

int failures = 0;

#define MIND "kill.mind"
#define JOURNAL MIND ".journal"
/* Large enough that a save takes a moment to be killed in. */
#define PAIRS 3000
#define MAX_LINES 12
#define LINE_SIZE 128

static void Fail(const char* what, const chatmind_error* error) {
  fprintf(stderr, "%s: %s\n", what, error ? error->message : "failed");
  exit(1);
}

/* Stops the run on a failed call of Windows, with the code it left. */
static void FailCall(const char* what) {
  fprintf(stderr, "%s: error %lu\n", what, (unsigned long)GetLastError());
  exit(1);
}

/* A mind whose fallback is ASCII, so that every reply is what the pipe
 * carries, opened with a journal that syncs every pair. */
static chatmind_mind* OpenMind(const char* path) {
  chatmind_error error;
  chatmind_options* options = NULL;
  chatmind_mind* mind = NULL;
  if (chatmind_options_new(&options, &error) != CHATMIND_OK ||
      chatmind_options_set_fallback(options, "I see.", &error) != CHATMIND_OK ||
      chatmind_mind_new(options, &mind, &error) != CHATMIND_OK ||
      chatmind_mind_open(mind, path, NULL, &error) != CHATMIND_OK) {
    Fail(path, &error);
  }
  chatmind_options_free(options);
  return mind;
}

static int Talk(const char* path) {
  chatmind_mind* mind = OpenMind(path);
  chatmind_conversation* conversation = NULL;
  chatmind_error error;
  if (chatmind_conversation_new(mind, &conversation, &error) != CHATMIND_OK) Fail("talk", &error);
  char line[LINE_SIZE];
  while (fgets(line, sizeof line, stdin)) {
    line[strcspn(line, "\r\n")] = '\0';
    const char* reply = NULL;
    if (chatmind_conversation_reply(conversation, line, &reply, &error) != CHATMIND_OK) {
      Fail("reply", &error);
    }
    printf("%s\n", reply);
    fflush(stdout);
  }
  chatmind_conversation_free(conversation);
  if (chatmind_mind_save(mind, path, &error) != CHATMIND_OK) Fail("save", &error);
  chatmind_mind_free(mind);
  return 0;
}

static unsigned random_state;

static unsigned Random(unsigned below) {
  random_state = random_state * 1103515245u + 12345u;
  return (random_state >> 16) % below;
}

static unsigned EnvironmentNumber(const char* name, unsigned otherwise) {
  const char* value = getenv(name);
  return value && *value ? (unsigned)strtoul(value, NULL, 10) : otherwise;
}

static void WriteBaseMind(void) {
  FILE* file = fopen(MIND, "wb");
  if (!file) Fail(MIND, NULL);
  for (int i = 0; i < PAIRS; ++i) {
    fprintf(file, "Phrase %d of the mind with a few more words.\r\n", i);
    fprintf(file, "Reply %d of the mind, long enough to fill the file.\r\n", i);
  }
  if (fclose(file) != 0) Fail(MIND, NULL);
}

static char* ReadAll(const char* path, long* size) {
  FILE* file = fopen(path, "rb");
  if (!file) Fail(path, NULL);
  fseek(file, 0, SEEK_END);
  *size = ftell(file);
  fseek(file, 0, SEEK_SET);
  char* bytes = malloc((size_t)*size + 1);
  if (!bytes || fread(bytes, 1, (size_t)*size, file) != (size_t)*size) Fail(path, NULL);
  bytes[*size] = '\0';
  fclose(file);
  return bytes;
}

struct Pair {
  const char* key;
  const char* reply;
};

static int ComparePairs(const void* a, const void* b) {
  const struct Pair* left = a;
  const struct Pair* right = b;
  const int keys = strcmp(left->key, right->key);
  return keys ? keys : strcmp(left->reply, right->reply);
}

/* The child: its process, and the ends of its pipes that the parent keeps. */
struct Child {
  PROCESS_INFORMATION process;
  HANDLE to_child;
  HANDLE from_child;
};

static void Start(struct Child* child) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, NULL, TRUE};
  HANDLE child_input = NULL;
  HANDLE child_output = NULL;
  if (!CreatePipe(&child_input, &child->to_child, &inherited, 0) ||
      !CreatePipe(&child->from_child, &child_output, &inherited, 0) ||
      !SetHandleInformation(child->to_child, HANDLE_FLAG_INHERIT, 0) ||
      !SetHandleInformation(child->from_child, HANDLE_FLAG_INHERIT, 0)) {
    FailCall("pipes");
  }
  char program[MAX_PATH];
  if (!GetModuleFileNameA(NULL, program, sizeof program)) FailCall("GetModuleFileNameA");
  char command[MAX_PATH + 32];
  snprintf(command, sizeof command, "\"%s\" talk " MIND, program);
  STARTUPINFOA startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = child_input;
  startup.hStdOutput = child_output;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  /* Under Wine on a busy machine a process now and then fails to start;
   * a few tries tell that apart from a host that cannot start one. */
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessA(program, command, NULL, NULL, TRUE, 0, NULL, NULL, &startup,
                       &child->process)) {
      break;
    }
    if (attempt == 3) FailCall("CreateProcessA");
    fprintf(stderr, "CreateProcessA: error %lu, trying again\n", (unsigned long)GetLastError());
    Sleep(1000);
  }
  CloseHandle(child_input);
  CloseHandle(child_output);
}

static void Send(struct Child* child, const char* line) {
  DWORD written = 0;
  if (!WriteFile(child->to_child, line, (DWORD)strlen(line), &written, NULL) ||
      written != strlen(line)) {
    FailCall("send");
  }
}

/* Reads one line of the child's output, without its line end. */
static void Receive(struct Child* child, char* line) {
  size_t length = 0;
  for (;;) {
    char byte;
    DWORD got = 0;
    if (!ReadFile(child->from_child, &byte, 1, &got, NULL) || got == 0) FailCall("receive");
    if (byte == '\n') break;
    if (byte != '\r' && length + 1 < LINE_SIZE) line[length++] = byte;
  }
  line[length] = '\0';
}

static void Kill(struct Child* child) {
  TerminateProcess(child->process.hProcess, 1);
  WaitForSingleObject(child->process.hProcess, INFINITE);
  CloseHandle(child->process.hProcess);
  CloseHandle(child->process.hThread);
  if (child->to_child) CloseHandle(child->to_child);
  CloseHandle(child->from_child);
}

/* Checks the mind opened and saved after the kill of round `round`. */
static void CheckMind(unsigned round, char answered[][2][LINE_SIZE], int answered_count) {
  chatmind_error error;
  chatmind_mind* mind = OpenMind(MIND);
  if (chatmind_mind_save(mind, MIND, &error) != CHATMIND_OK) Fail("save after the kill", &error);
  chatmind_mind_free(mind);

  long size = 0;
  char* bytes = ReadAll(MIND, &size);
  static struct Pair pairs[PAIRS + MAX_LINES + 1];
  int count = 0;
  for (char* line = bytes; *line && count < PAIRS + MAX_LINES + 1;) {
    char* reply = strstr(line, "\r\n");
    if (!reply) break;
    *reply = '\0';
    reply += 2;
    char* next = strstr(reply, "\r\n");
    if (!next) break;
    *next = '\0';
    pairs[count].key = line;
    pairs[count].reply = reply;
    ++count;
    line = next + 2;
  }
  qsort(pairs, (size_t)count, sizeof pairs[0], ComparePairs);
  if (count < PAIRS)
    fprintf(stderr, "round %u: the mind holds %d pairs\n", round, count), ++failures;
  for (int i = 1; i < count; ++i) {
    if (ComparePairs(&pairs[i - 1], &pairs[i]) == 0) {
      fprintf(stderr, "round %u: twice: %s -> %s\n", round, pairs[i].key, pairs[i].reply);
      ++failures;
    }
  }
  for (int i = 0; i < answered_count; ++i) {
    const struct Pair wanted = {answered[i][0], answered[i][1]};
    if (!bsearch(&wanted, pairs, (size_t)count, sizeof pairs[0], ComparePairs)) {
      fprintf(stderr, "round %u: lost: %s -> %s\n", round, wanted.key, wanted.reply);
      ++failures;
    }
  }
  free(bytes);
  long journal_size = 0;
  free(ReadAll(JOURNAL, &journal_size));
  CHECK(journal_size == 0);
}

static void Round(unsigned round) {
  WriteBaseMind();
  remove(JOURNAL);
  struct Child child;
  Start(&child);
  const int lines = 1 + (int)Random(MAX_LINES);
  /* Killed while it saves at the end, or while a line is on its way. */
  const int during_save = Random(10) < 4;
  static char answered[MAX_LINES][2][LINE_SIZE];
  int answered_count = 0;
  char previous[LINE_SIZE] = "";
  for (int i = 0; i < lines; ++i) {
    char line[LINE_SIZE];
    snprintf(line, sizeof line, "Round %u line %d of the talk.", round, i);
    char sent[LINE_SIZE + 2];
    snprintf(sent, sizeof sent, "%s\n", line);
    Send(&child, sent);
    if (!during_save && i == lines - 1) {
      Sleep(Random(3));
      break;
    }
    char reply[LINE_SIZE];
    Receive(&child, reply);
    if (i > 0) {
      strcpy(answered[answered_count][0], previous);
      strcpy(answered[answered_count][1], line);
      ++answered_count;
    }
    strcpy(previous, reply);
  }
  if (during_save) {
    CloseHandle(child.to_child);
    child.to_child = NULL;
    Sleep(Random(30));
  }
  Kill(&child);
  CheckMind(round, answered, answered_count);
}

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "talk") == 0) return Talk(argv[2]);
  random_state = EnvironmentNumber("CHATMIND_KILL_SEED", 1);
  const unsigned rounds = EnvironmentNumber("CHATMIND_KILL_ROUNDS", 30);
  for (unsigned round = 0; round < rounds && !failures; ++round) Round(round);
  remove(MIND);
  remove(JOURNAL);
  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  return failures ? 1 : 0;
}
