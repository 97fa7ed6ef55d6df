#include "mind/knowledge_file.h"

namespace chatmind {

std::error_code SaveAndUnload(Knowledge& knowledge, const std::string& path) {
  const std::size_t learned = knowledge.LearnedCount();
  const std::error_code error = ReplaceFile(
      path, [&knowledge, learned](ByteSink& sink) { return knowledge.WriteSaved(learned, sink); });
  if (error) {
    knowledge.ReorderForSave();
    return error;
  }
  knowledge.Clear();
  return {};
}

}  // namespace chatmind
