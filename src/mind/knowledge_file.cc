/*
 * Writes a knowledge to its mind file by atomic replacement, then empties it.
 */
#include "mind/knowledge_file.h"

namespace chatmind {

Status SaveAndUnload(Knowledge& knowledge, const std::string& path) {
  const std::size_t learned = knowledge.LearnedCount();
  Status written = ReplaceFile(
      path, [&knowledge, learned](ByteSink& sink) { return knowledge.WriteSaved(learned, sink); });
  if (!written.ok()) {
    // Leaves the knowledge in the order in which the save wrote it.
    knowledge.ReorderForSave();
    return written;
  }
  knowledge.Clear();
  return {};
}

}  // namespace chatmind
