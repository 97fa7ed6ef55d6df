/*
 * Keeps a per-thread pointer to that thread's asynchronous Redis commands, and adapts blocking
 * Redis commands to the callback interface by calling each answer with the blocking result before
 * returning.
 */
#include "async_redis.h"

namespace chatmind::serve {
namespace {

// Null until SetOfThisThread is called on a thread; each thread sees only its own.
thread_local AsyncRedisCommands* this_thread_commands = nullptr;

}  // namespace

AsyncRedisCommands* AsyncRedisCommands::OfThisThread() { return this_thread_commands; }

void AsyncRedisCommands::SetOfThisThread(AsyncRedisCommands* commands) {
  this_thread_commands = commands;
}

void BlockingRedisCommands::Send(const std::vector<std::string_view>& arguments, Answer answer) {
  answer(redis_.Command(arguments));
}

void BlockingRedisCommands::Eval(std::string_view script, const std::vector<std::string_view>& keys,
                                 const std::vector<std::string_view>& arguments, Answer answer) {
  answer(redis_.Eval(script, keys, arguments));
}

}  // namespace chatmind::serve
