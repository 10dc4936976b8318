#include "search/choice.h"

void TChoice::Assign(TBigArray<std::int32_t>&& items) {
    items_ = std::move(items);
    count_ = static_cast<std::int32_t>(items_.Size());
}

void TChoice::AssignFileOrder(std::int32_t count) {
    items_.Reset();
    count_ = count < 0 ? 0 : count;
}
