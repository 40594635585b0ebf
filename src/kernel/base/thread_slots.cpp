#include "kernel/base/thread_slots.h"

#include <algorithm>
#include <list>
#include <mutex>

#include "platform/guard.h"

namespace vexo {
namespace {

struct ValueNode {
  platform::ThreadWatch thread;
  SlotDestructor destructor;
  void* value;
};

using ValueList = std::list<ValueNode>;

struct SlotNode {
  ThreadSlot handle;
  SlotDestructor destructor;
  ValueList values;
};

struct ThreadSlotStore {
  platform::SpinLock lock;
  std::list<SlotNode> slots;
  ThreadSlot lastHandle = 0;
};

// The store is never destroyed: at process exit a killed thread may still hold its lock.
ThreadSlotStore& store() {
  static union Immortal {
    Immortal() : store() {}
    ~Immortal() {}
    ThreadSlotStore store;
  } immortal;
  return immortal.store;
}

// The caller holds the lock, here and in the next function.
SlotNode* findSlot(ThreadSlot handle) {
  const auto found = std::ranges::find(store().slots, handle, &SlotNode::handle);
  return found != store().slots.end() ? &*found : nullptr;
}

bool isCallers(const ValueNode& node) { return node.thread.id() == platform::currentThreadId(); }

bool isOrphan(const ValueNode& node) { return node.thread.hasEnded(); }

ValueNode* imgFindThreadValueNode(SlotNode& slot) {
  const auto found = std::ranges::find_if(slot.values, isCallers);
  return found != slot.values.end() ? &*found : nullptr;
}

void destroy(const ValueList& unlinked) {
  for (const ValueNode& node : unlinked) {
    if (node.destructor) node.destructor(node.value);
  }
}

// A clean-up frees the slots that it empties. One that had no value before may be about to receive its first.
enum class EmptySlots { keep, freeEmptied, freeAll };

void destroyValuesIf(bool (*isDoomed)(const ValueNode&), EmptySlots emptySlots) {
  ValueList unlinked;
  {
    const std::lock_guard lock(store().lock);
    for (auto slot = store().slots.begin(); slot != store().slots.end();) {
      const size_t before = unlinked.size();
      for (auto next = slot->values.begin(); next != slot->values.end();) {
        const auto node = next++;
        if (isDoomed(*node)) unlinked.splice(unlinked.end(), slot->values, node);
      }
      const bool emptied = unlinked.size() > before;
      const bool freed = slot->values.empty() &&
                         (emptySlots == EmptySlots::freeAll || (emptySlots == EmptySlots::freeEmptied && emptied));
      slot = freed ? store().slots.erase(slot) : std::next(slot);
    }
  }
  destroy(unlinked);
}

}  // namespace

ThreadSlot WINAPI imgAllocThreadSlot(SlotDestructor destructor) {
  return guarded(NO_THREAD_SLOT, [&] {
    const std::lock_guard lock(store().lock);
    store().slots.push_front({++store().lastHandle, destructor, {}});
    return store().lastHandle;
  });
}

BOOL WINAPI imgFreeThreadSlot(ThreadSlot slot) {
  ValueList unlinked;
  {
    const std::lock_guard lock(store().lock);
    SlotNode* node = findSlot(slot);
    if (!node) return FALSE;
    unlinked.swap(node->values);
    store().slots.remove_if([slot](const SlotNode& each) { return each.handle == slot; });
  }
  destroy(unlinked);
  return TRUE;
}

BOOL WINAPI imgIsThreadSlot(ThreadSlot slot) {
  const std::lock_guard lock(store().lock);
  return findSlot(slot) != nullptr;
}

BOOL WINAPI imgSetThreadSlotValue(ThreadSlot slot, void* value) {
  return guarded(false, [&] {
    const std::lock_guard lock(store().lock);
    SlotNode* slotNode = findSlot(slot);
    if (!slotNode) return false;
    if (ValueNode* node = imgFindThreadValueNode(*slotNode)) {
      node->value = value;
      return true;
    }
    auto thread = platform::ThreadWatch::ofCurrentThread();
    if (thread) slotNode->values.push_front({std::move(*thread), slotNode->destructor, value});
    return thread.has_value();
  });
}

void* WINAPI imgGetThreadSlotValue(ThreadSlot slot) {
  const std::lock_guard lock(store().lock);
  SlotNode* slotNode = findSlot(slot);
  const ValueNode* node = slotNode ? imgFindThreadValueNode(*slotNode) : nullptr;
  return node ? node->value : nullptr;
}

void WINAPI imgCleanupThreadSlots(BOOL allThreads) {
  if (!allThreads) return destroyValuesIf(isCallers, EmptySlots::freeEmptied);
  // A destructor that calls the toolkit makes new values.
  for (bool empty = false; !empty;) {
    destroyValuesIf([](const ValueNode&) { return true; }, EmptySlots::freeAll);
    const std::lock_guard lock(store().lock);
    empty = store().slots.empty();
  }
}

void WINAPI imgCleanupExitedThreads() { destroyValuesIf(isOrphan, EmptySlots::freeEmptied); }

bool RecordSlot::set(void* record) {
  {
    const std::lock_guard lock(allocationLock_);
    // Another thread's clean-up may free the slot at any moment before it holds a value.
    while (!imgSetThreadSlotValue(slot_, record)) {
      if (imgIsThreadSlot(slot_)) return false;
      slot_ = imgAllocThreadSlot(destructor_);
      if (slot_ == NO_THREAD_SLOT) return false;
    }
  }
  destroyValuesIf(isOrphan, EmptySlots::keep);
  return true;
}

}  // namespace vexo
