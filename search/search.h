#pragma once
// The walk of a search: every position of the current order, all of them, and the matches in that
// order into the selection.

#include "directory/directory_store.h"
#include "search/choice.h"
#include "search/criteria.h"

#include <memory>

// The threads a search may use. The browser searches on its one thread; the command line, a process
// with nothing else to do, lets a pass over the records of a city of millions of lines go on a few
// threads at once, each reading a part of them.
enum class TSearchThreads { One, Several };

// Replaces choice with the record numbers of the positions of the store's current order whose
// record matches, in order. Leaves choice as it was and raises EOutOfMemory when memory for the
// result cannot be had.
void SearchDirectory(const TDirectoryStore& store, const TSearchCriteria& criteria, TChoice& choice,
                     TSearchThreads threads = TSearchThreads::One);

// The same over the positions of order instead of the store's current order: a table read from an
// index file with the store's rules, or none for the file order. For callers that keep the orders
// of one directory side by side and search them from several threads at once.
void SearchDirectory(const TDirectoryStore& store,
                     const std::shared_ptr<const TBigArray<std::int32_t>>& order,
                     const TSearchCriteria& criteria, TChoice& choice,
                     TSearchThreads threads = TSearchThreads::One);

// The number of positions SearchDirectory would select, without the selection: in the file order
// without even the map of the matches. Raises EOutOfMemory as SearchDirectory does.
std::int32_t CountMatches(const TDirectoryStore& store, const TSearchCriteria& criteria,
                          TSearchThreads threads = TSearchThreads::One);

// The most parts a pass in parts is cut into, for a test of the parts on any machine: 0 (as it
// starts) takes the machine's cores, up to four, and parts of a million entries at least; any
// other count cuts every pass allowed threads into that many parts of 64 entries or more.
void SetSearchPartsForTest(unsigned parts);
