#ifndef CHATMIND_FORMAT_MIND_WRITER_H_
#define CHATMIND_FORMAT_MIND_WRITER_H_

#include <cstddef>
#include <span>
#include <string_view>

#include "format/mind_lists.h"
#include "io/mind_file.h"

namespace chatmind {

// In a list of `n` elements reordered for a save, returns the position
// before the reorder of the element that ends up at `position`. A save
// puts the elements at even positions, then those at odd positions, all
// reversed.
std::size_t SavedOrderSource(std::size_t position, std::size_t n);

// The inverse: where the element at `position` goes.
std::size_t SavedOrderTarget(std::size_t position, std::size_t n);

// Reorders each of the fourteen lists of `lists` into the order in which a
// save writes them, and renumbers every SentenceIndex entry to its pair's
// new position. Both lists of a family move alike. When memory runs out
// (std::bad_alloc) nothing has changed.
void ReorderForSave(MindLists& lists);

// Writes the records of `lists` to `sink` in mind file format, with the
// phrase pairs `extra` as though they were appended to its phrase lists,
// each list in the order a save gives it (as ReorderForSave would leave it),
// each line ended by CR LF, without changing them. A line feed or 0x1A byte
// inside an element is written as a space, so that the file reads back with
// the same pairing of lines. Returns false as soon as a write fails.
bool WriteSavedMind(const MindLists& lists, std::span<const PhrasePair> extra, ByteSink& sink);

// Writes the phrase pair (key, reply) as one record, in the form
// WriteSavedMind gives it. Returns false when a write fails.
bool WritePhraseRecord(ByteSink& sink, std::string_view key, std::string_view reply);

}  // namespace chatmind

#endif  // CHATMIND_FORMAT_MIND_WRITER_H_
