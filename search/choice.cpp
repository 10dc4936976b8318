#include "search/choice.h"

void TChoice::Fill(const TChoiceNode* first) {
    std::size_t count = 0;
    for (const TChoiceNode* n = first; n; n = n->Next)
        ++count;
    items_.reset();
    count_ = 0;
    TBigArray<std::int32_t> items(count);
    std::size_t i = 0;
    for (const TChoiceNode* n = first; n; n = n->Next)
        items[i++] = n->RecNo;
    Assign(std::move(items));
}

void TChoice::Assign(TBigArray<std::int32_t>&& items) {
    items_ = std::move(items);
    count_ = static_cast<std::int32_t>(items_.size());
}
