/*
 * Changes and reads two reference counts packed into one atomic word; a part with an owner
 * forwards the call instead. Both release paths loop on compare-exchange, so a count already at
 * zero is refused before the subtraction could borrow from the other half or wrap.
 */
#include "platform/win32/com_object.h"

namespace platform {

namespace {

constexpr std::uint64_t kPublicMask = 0xFFFFFFFFu;

}  // namespace

ULONG ComLifetime::addRef() {
  if (owner_) return owner_->addRef();
  return ULONG((counts_.fetch_add(kPublic, std::memory_order_relaxed) + kPublic) & kPublicMask);
}

ULONG ComLifetime::release() {
  if (owner_) return owner_->release();
  std::uint64_t counts = counts_.load(std::memory_order_relaxed);
  do {
    if ((counts & kPublicMask) == 0) return 0;
  } while (!counts_.compare_exchange_weak(counts, counts - kPublic, std::memory_order_acq_rel));
  const std::uint64_t left = counts - kPublic;
  // The whole word must be zero: with one public and one internal reference, this returns 0 and
  // the object stays.
  if (left == 0) delete this;
  return ULONG(left & kPublicMask);
}

void ComLifetime::internalAddRef() {
  if (owner_) return owner_->internalAddRef();
  counts_.fetch_add(kInternal, std::memory_order_relaxed);
}

void ComLifetime::internalRelease() {
  if (owner_) return owner_->internalRelease();
  std::uint64_t counts = counts_.load(std::memory_order_relaxed);
  do {
    if (counts < kInternal) return;
  } while (!counts_.compare_exchange_weak(counts, counts - kInternal, std::memory_order_acq_rel));
  if (counts - kInternal == 0) delete this;
}

ULONG ComLifetime::publicRefs() const {
  if (owner_) return owner_->publicRefs();
  return ULONG(counts_.load(std::memory_order_relaxed) & kPublicMask);
}

void ComLifetime::makeInternallyOwned() {
  if (owner_) return;
  // Overwrites both counts, so it belongs before anyone else holds a reference.
  counts_.store(kInternal, std::memory_order_relaxed);
}

}  // namespace platform
