#include "framework/Threads.h"

#include <chrono>
#include <deque>

namespace {

const std::thread::id kMainThreadId = std::this_thread::get_id();

// What a caller waiting for its method learns: that it ran, and how it failed.
struct SyncOutcome {
  std::exception_ptr failure;
  bool done = false;
};

// A method to run on the main thread; waiter is null when nobody waits for it.
struct SyncEntry {
  TThreadMethod method;
  SyncOutcome* waiter = nullptr;
};

// The process-wide request list: its lock, the pending-requests event (a condition
// variable over `pending`) and the wake-up of the main thread.
struct SyncQueue {
  std::mutex mutex;
  std::condition_variable done_cv;     // a request has run
  std::condition_variable pending_cv;  // requests are pending (the main thread may wait on it)
  std::deque<SyncEntry> requests;
  std::function<void()> wakeup;
};

SyncQueue& Requests() {
  static SyncQueue queue;
  return queue;
}

}  // namespace

bool IsMainThread() {
  return std::this_thread::get_id() == kMainThreadId;
}

void SetSynchronizeWakeup(std::function<void()> wakeup) {
  std::lock_guard lock(Requests().mutex);
  Requests().wakeup = std::move(wakeup);
}

bool CheckSynchronize() {
  if (!IsMainThread()) return false;
  SyncQueue& q = Requests();
  std::deque<SyncEntry> batch;
  {
    std::lock_guard lock(q.mutex);
    batch.swap(q.requests);
  }
  bool waiters = false;
  for (SyncEntry& e : batch) {
    std::exception_ptr failure;
    try {
      e.method();
    } catch (...) {
      failure = std::current_exception();
    }
    // A failure nobody waits for is dropped: the next request runs all the same.
    if (!e.waiter) continue;
    std::lock_guard lock(q.mutex);
    e.waiter->failure = failure;
    e.waiter->done = true;
    waiters = true;
  }
  if (waiters) q.done_cv.notify_all();
  return !batch.empty();
}

namespace {

// Appends the entry to the request list and wakes the main thread.
void Post(SyncEntry entry) {
  SyncQueue& q = Requests();
  std::function<void()> wakeup;
  {
    std::lock_guard lock(q.mutex);
    q.requests.push_back(std::move(entry));
    wakeup = q.wakeup;
  }
  q.pending_cv.notify_all();
  if (wakeup) wakeup();
}

}  // namespace

void Queue(TThreadMethod Method) {
  Post(SyncEntry{std::move(Method)});
}

void Synchronize(const TThreadMethod& Method) {
  if (IsMainThread()) {
    Method();
    return;
  }
  SyncOutcome outcome;
  Post(SyncEntry{Method, &outcome});
  SyncQueue& q = Requests();
  {
    std::unique_lock lock(q.mutex);
    q.done_cv.wait(lock, [&] { return outcome.done; });
  }
  if (outcome.failure) std::rethrow_exception(outcome.failure);
}

TThread::TThread(bool CreateSuspended) : create_suspended_(CreateSuspended), suspended_(true) {}

TThread::~TThread() {
  free_on_terminate_ = false;
  TerminateAndWait();
}

void TThread::TerminateAndWait() {
  if (!thread_.joinable()) return;
  if (!Finished()) {
    Terminate();
    Resume();
    WaitFor();
  }
  thread_.join();
}

void TThread::AfterConstruction() {
  if (!create_suspended_) Resume();
}

void TThread::Launch() {
  thread_ = std::thread([this] { Body(); });
}

void TThread::Resume() {
  bool launch = false;
  {
    std::lock_guard lock(mutex_);
    if (!suspended_) return;
    suspended_ = false;
    launch = !thread_.joinable() && !finished_;
  }
  if (launch)
    Launch();
  else
    cv_.notify_all();
}

void TThread::Suspend() {
  std::unique_lock lock(mutex_);
  suspended_ = true;
  if (thread_.joinable() && std::this_thread::get_id() == thread_.get_id())
    cv_.wait(lock, [this] { return !suspended_; });
}

bool TThread::Suspended() const {
  std::lock_guard lock(mutex_);
  return suspended_;
}

void TThread::Terminate() {
  terminated_ = true;
}

bool TThread::Finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

void TThread::Body() {
  try {
    Execute();
  } catch (...) {
    fatal_exception_ = std::current_exception();
  }
  try {
    DoTerminate();
  } catch (...) {
    if (!fatal_exception_) fatal_exception_ = std::current_exception();
  }
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  cv_.notify_all();
  // Wake a main thread that waits for this thread among its pending requests; taking
  // the list's lock first means it cannot miss the news between test and wait.
  { std::lock_guard lock(Requests().mutex); }
  Requests().pending_cv.notify_all();
}

void TThread::DoTerminate() {
  if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

int TThread::WaitFor() {
  if (!IsMainThread()) {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return finished_ || !thread_.joinable(); });
    return return_value_;
  }
  // On the main thread: wait for the end and for pending requests at once, and run
  // the requests, so a thread that waits for one can reach its end.
  SyncQueue& q = Requests();
  for (;;) {
    CheckSynchronize();
    if (Finished() || !thread_.joinable()) break;
    std::unique_lock lock(q.mutex);
    q.pending_cv.wait_for(lock, std::chrono::milliseconds(1000),
                          [&] { return !q.requests.empty() || Finished(); });
  }
  return return_value_;
}
