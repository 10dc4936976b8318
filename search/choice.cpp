#include "search/choice.h"

void TChoice::Assign(TBigArray<std::int32_t>&& items) {
    shared_.reset();
    items_ = std::move(items);
    table_ = items_.Data();
    count_ = static_cast<std::int32_t>(items_.Size());
}

void TChoice::AssignFileOrder(std::int32_t count) {
    shared_.reset();
    items_.Reset();
    table_ = nullptr;
    count_ = count < 0 ? 0 : count;
}

void TChoice::AssignOrder(std::shared_ptr<const TBigArray<std::int32_t>> order) {
    items_.Reset();
    shared_ = std::move(order);
    table_ = shared_ ? shared_->Data() : nullptr;
    count_ = shared_ ? static_cast<std::int32_t>(shared_->Size()) : 0;
}
