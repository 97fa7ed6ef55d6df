#include "chatmind/engine.hpp"

#include <new>
#include <utility>

#include "chatmind/mind.hpp"
#include "chatmind/settings.hpp"
#include "legacy/reply_buffer.h"

namespace chatmind {
namespace {

// A load gives the reply buffer this much fresh storage.
constexpr std::size_t kLoadReplyCapacity = 16;

std::string_view UpToFirstNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// The library's own rules: the fallback reply comes from the settings file
// at every fallback, and every pair is learned.
MindOptions LegacyOptions(const std::string& settings_path) {
  MindOptions options;
  options.fallback_reader = [&settings_path] { return ReadFallbackReply(settings_path); };
  return options;
}

}  // namespace

// One mind and one conversation under the library's rules; the reply is
// handed out through the reply buffer, and a save unloads.
struct Engine::State {
  explicit State(std::string settings)
      : settings_path(std::move(settings)),
        mind(LegacyOptions(settings_path)),
        conversation(mind) {}

  const std::string settings_path;
  Mind mind;
  Conversation conversation;
  ReplyBuffer reply_buffer;
};

Engine::Engine(std::string settings_path)
    : state_(std::make_unique<State>(std::move(settings_path))) {}

Engine::~Engine() = default;

std::string_view Engine::GetReplyTo(std::string_view text) {
  return state_->reply_buffer.Store(state_->conversation.Reply(text));
}

void Engine::SetExplaining(bool on) {
  state_->conversation.SetExplaining(on ? Explaining::kOn : Explaining::kOff);
}

const ReplyExplanation& Engine::LastExplanation() const {
  return state_->conversation.LastExplanation();
}

bool Engine::LoadMind(std::string_view path) {
  state_->reply_buffer.Renew(kLoadReplyCapacity);
  return state_->mind.Load(UpToFirstNul(path)).ok();
}

bool Engine::SaveMind(std::string_view path) {
  state_->reply_buffer.Release();
  const Status saved = state_->mind.SaveAndUnload(UpToFirstNul(path));
  if (saved.code() == Status::Code::kNoMemory) throw std::bad_alloc();
  return saved.ok();
}

}  // namespace chatmind
