#include "chatmind/engine.hpp"

#include <utility>

#include "chatmind/mind.hpp"
#include "chatmind/settings.hpp"
#include "interface/conversation_core.h"
#include "interface/mind_core.h"
#include "interface/reply_buffer.h"
#include "interface/settings.h"

namespace chatmind {
namespace {

// A load gives the reply buffer this much fresh storage.
constexpr std::size_t kLoadReplyCapacity = 16;

std::string_view UpToFirstNul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

// The library's own rules over one mind and one conversation: the fallback
// reply comes from the settings file at every fallback, every pair is
// learned, the reply is handed out through the reply buffer, and a save
// unloads.
struct Engine::State {
  explicit State(std::string settings)
      : settings_path(std::move(settings)),
        rules{[this] { return ReadFallbackReply(settings_path); }, LearningPolicy()},
        conversation(*mind.core_, rules) {}

  std::string settings_path;
  ReplyRules rules;
  Mind mind;
  Conversation::Core conversation;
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
  return state_->conversation.explanation();
}

bool Engine::LoadMind(std::string_view path) {
  state_->reply_buffer.Renew(kLoadReplyCapacity);
  return static_cast<bool>(state_->mind.core_->Load(UpToFirstNul(path)));
}

bool Engine::SaveMind(std::string_view path) {
  state_->reply_buffer.Release();
  return state_->mind.core_->SaveAndUnload(UpToFirstNul(path));
}

}  // namespace chatmind
