/*
 * Implements Mind and Conversation as thin handles that forward each call to their cores. A
 * Conversation's core is built over its mind's core, so conversations share the mind's knowledge
 * while each keeps its own history, label and last outcome. Moving a conversation leaves its core
 * null, and each member then falls back on its own: Reply throws std::logic_error, getters return
 * static empty values, setters do nothing and the state calls give empty or failing results.
 */
#include "chatmind/mind.hpp"

#include <stdexcept>
#include <utility>

#include "api/conversation_core.h"
#include "api/mind_core.h"
#include "reply/conversation_state.h"

namespace chatmind {

Mind::Mind() : Mind(MindOptions()) {}

Mind::Mind(MindOptions options) : core_(std::make_unique<Core>(std::move(options))) {}

Mind::~Mind() = default;

Status Mind::Load(std::string_view path) { return core_->Load(path); }

Status Mind::Open(std::string_view path, const JournalOptions& journal) {
  return core_->Open(path, journal);
}

Status Mind::Save(std::string_view path) { return core_->Save(path); }

Status Mind::SaveAndUnload(std::string_view path) { return core_->SaveAndUnload(path); }

Status Mind::JournalStatus() const { return core_->JournalStatus(); }

TaughtPage Mind::ListTaught(std::uint64_t after, std::size_t limit) const {
  return core_->ListTaught(after, limit);
}

TaughtPage Mind::ListTaughtNewest(std::uint64_t before, std::size_t limit) const {
  return core_->ListTaughtNewest(before, limit);
}

StatusOr<TaughtPair> Mind::Approve(std::uint64_t id) { return core_->Approve(id); }

Status Mind::Reject(std::uint64_t id) { return core_->Reject(id); }

bool Mind::Learn(const TaughtPair& pair) { return core_->Learn(pair); }

StatusOr<std::size_t> Mind::Forget(std::string_view key, std::string_view reply) {
  return core_->Forget(key, reply);
}

const MindOptions& Mind::options() const { return core_->options(); }

// The new core keeps a reference to the mind's core, so the mind must outlive the conversation.
Conversation::Conversation(Mind& mind) : core_(std::make_unique<Core>(*mind.core_)) {}

Conversation::~Conversation() = default;

Conversation::Conversation(Conversation&& other) noexcept = default;

Conversation& Conversation::operator=(Conversation&& other) noexcept = default;

std::string Conversation::Reply(std::string_view text) {
  if (!core_) throw std::logic_error("chatmind::Conversation::Reply on a moved-from conversation");
  return core_->Reply(text);
}

const ReplyOutcome& Conversation::LastOutcome() const {
  // A static default lets a moved-from conversation still return a reference.
  static const ReplyOutcome kNothing;
  return core_ ? core_->outcome() : kNothing;
}

const TaughtPair* Conversation::LastShared() const { return core_ ? core_->shared() : nullptr; }

void Conversation::SetLabel(std::string_view label) {
  if (core_) core_->SetLabel(label);
}

void Conversation::SetExplaining(Explaining explaining) {
  if (core_) core_->SetExplaining(explaining);
}

const ReplyExplanation& Conversation::LastExplanation() const {
  static const ReplyExplanation kNothing;
  return core_ ? core_->explanation() : kNothing;
}

std::string Conversation::State() const {
  // A moved-from conversation gives the encoding of an empty history.
  return core_ ? EncodeConversationState(core_->history()) : EncodeConversationState({});
}

Status Conversation::RestoreState(std::string_view state) {
  if (!core_) return Status::InvalidArgument("cannot restore a conversation that was moved from");
  return DecodeConversationState(state, core_->history());
}

Conversation::StateMark Conversation::Mark() const {
  if (!core_) return {};
  // The mark is the history's lineage and its reply count at this moment.
  return {core_->history().lineage(), core_->history().size()};
}

std::optional<std::string> Conversation::StateSince(StateMark mark) const {
  if (!core_) return std::nullopt;
  const ReplyHistory& history = core_->history();
  // A mark from another lineage, or one counting more replies than the history now holds, cannot
  // be continued; otherwise the history is encoded from the mark's reply count on, say from 3 when
  // it now holds 5.
  if (mark.lineage != history.lineage() || mark.replies > history.size()) return std::nullopt;
  return EncodeConversationStateSince(history, mark.replies);
}

}  // namespace chatmind
