// Two conversations over one mind, from two threads; the mind learns from
// both and is saved at the end. Usage: two_conversations MIND [SAVE_TO]
#include <chatmind/mind.hpp>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  chatmind::Mind mind;
  if (const chatmind::Status loaded = mind.Load(argv[1]); !loaded.ok()) {
    // The message is for people; the code tells a program what went wrong.
    std::fprintf(stderr, "%s\n", loaded.message().c_str());
    return loaded.code() == chatmind::Status::Code::kNotFound ? 3 : 1;
  }
  // Each thread has a conversation of its own; the mind is shared.
  const auto talk = [&mind](const char* line, std::string& reply) {
    chatmind::Conversation conversation(mind);
    reply = conversation.Reply(line);
  };
  std::string first;
  std::string second;
  // Text is Windows-1251: «Привет!» and «Как дела?».
  std::thread anna(talk, "\xCF\xF0\xE8\xE2\xE5\xF2!", std::ref(first));
  std::thread boris(talk, "\xCA\xE0\xEA \xE4\xE5\xEB\xE0?", std::ref(second));
  anna.join();
  boris.join();
  std::printf("%s\n%s\n", first.c_str(), second.c_str());
  if (argc > 2) {
    if (const chatmind::Status saved = mind.Save(argv[2]); !saved.ok()) {
      std::fprintf(stderr, "%s\n", saved.message().c_str());
      return 1;
    }
  }
  return 0;
}
