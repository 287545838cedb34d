// Doubly linked rings of ListLinks (the dirty-hierarchy ring and the object
// rings of frames). A link on no ring points at itself, so unlinking it
// twice is harmless.
#pragma once

#include "engine/core/kernel/engine.h"

inline void RingInit(ListLink* link) {
  link->next = link;
  link->previous = link;
}

inline bool RingEmpty(const ListLink* head) { return head->next == head; }

inline void RingUnlink(ListLink* link) {
  if (link->next == nullptr || link->next == link) {
    RingInit(link);
    return;
  }
  link->previous->next = link->next;
  link->next->previous = link->previous;
  RingInit(link);
}

inline void RingInsertFront(ListLink* head, ListLink* link) {
  link->next = head->next;
  link->previous = head;
  head->next->previous = link;
  head->next = link;
}

// Moves every element of from onto to (which is overwritten); from is left empty.
inline void RingTakeAll(ListLink* to, ListLink* from) {
  if (RingEmpty(from)) {
    RingInit(to);
    return;
  }
  to->next = from->next;
  to->previous = from->previous;
  to->next->previous = to;
  to->previous->next = to;
  RingInit(from);
}
