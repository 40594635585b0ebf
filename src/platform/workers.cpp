/*
 * Lends pooled threads to calls that need help. A borrower keeps its work and its two counts in a
 * Lent record, and the pool hands each index to an idle member or a new one. The member runs the
 * work outside the pool's lock, then counts itself finished and wakes the borrower, which waits
 * until finished reaches given.
 */
#include "platform/workers.h"

#include <mutex>
#include <new>

namespace vexo::platform {

// The thread is declared last and so destroyed first: it is joined while its wake signal still
// exists.
struct WorkerPool::Member {
  const std::function<void(int)>* work = nullptr;  // while it is lent
  int index = 0;
  WorkerThreads::Lent* lent = nullptr;
  WorkSignal wake;
  std::unique_ptr<WorkerThreads> thread;
};

void WorkerThreads::borrow(WorkerPool& pool, int wanted, std::function<void(int)> work) {
  lent_ = std::make_unique<Lent>();
  lent_->pool = &pool;
  lent_->work = std::move(work);
  // Members keep the address of the work, so it must already be in its final place in the record.
  for (int index = 0; index < wanted && pool.lend(lent_->work, index, *lent_); ++index) ++lent_->given;
}

void WorkerThreads::giveBack() {
  if (!lent_) return;
  const std::lock_guard held(lent_->pool->lock_);
  while (lent_->finished < lent_->given) lent_->done.wait(lent_->pool->lock_);
}

int WorkerThreads::count() const { return ownCount() + (lent_ ? lent_->given : 0); }

WorkerPool::WorkerPool() = default;

WorkerPool::~WorkerPool() {
  {
    const std::lock_guard held(lock_);
    stopping_ = true;
    for (const std::unique_ptr<Member>& member : members_) member->wake.wakeAll();
  }
  // This joins the threads, which need the lock to leave serve(), so it must not be held here.
  members_.clear();
}

int WorkerPool::size() {
  const std::lock_guard held(lock_);
  return static_cast<int>(members_.size());
}

bool WorkerPool::lend(const std::function<void(int)>& work, int index, WorkerThreads::Lent& lent) {
  const std::lock_guard held(lock_);
  Member* idle = nullptr;
  for (const std::unique_ptr<Member>& member : members_) {
    if (!member->work) idle = member.get();
  }
  if (!idle) {
    // A member that cannot be had leaves the work to fewer threads, as a thread that the system refuses does.
    try {
      // Room is made first, so that push_back cannot throw once the thread runs. Destroying the
      // member here would join a thread that waits for the lock held by this call.
      members_.reserve(members_.size() + 1);
      auto member = std::make_unique<Member>();
      Member& started = *member;
      started.thread = std::make_unique<WorkerThreads>(1, [this, &started](int) { serve(started); });
      if (started.thread->count() == 0) return false;
      members_.push_back(std::move(member));
      idle = &started;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  idle->work = &work;
  idle->index = index;
  idle->lent = &lent;
  idle->wake.wakeOne();
  return true;
}

void WorkerPool::serve(Member& member) {
  const std::lock_guard held(lock_);
  for (;;) {
    while (!stopping_ && !member.work) member.wake.wait(lock_);
    // Work that was lent before the stop is still done first.
    if (!member.work) return;
    const std::function<void(int)>& work = *member.work;
    lock_.unlock();
    work(member.index);
    lock_.lock();
    member.work = nullptr;
    // The borrower may destroy the record once it sees the last count, so the count and the wake
    // share one hold of the lock.
    ++member.lent->finished;
    member.lent->done.wakeAll();
  }
}

}  // namespace vexo::platform
