// Worker threads, critical sections and the run-on-main-thread service.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "framework/Classes.h"

// A recursive lock, as the platform's critical section.
class TCriticalSection : public TObject {
 public:
  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }
  void Acquire() { Enter(); }
  void Release() { Leave(); }
  // BasicLockable, so std::lock_guard and std::unique_lock hold it.
  void lock() { Enter(); }
  void unlock() { Leave(); }

 private:
  std::recursive_mutex mutex_;
};

using TThreadMethod = std::function<void()>;

// True on the thread that started the program.
bool IsMainThread();

// Runs the requests that other threads have queued for the main thread, in order.
// Returns true when at least one ran. Call only on the main thread.
bool CheckSynchronize();

// Runs Method on the main thread and returns when it has run. Called on the main thread
// it runs at once. Called elsewhere it queues a request, wakes the main thread and
// waits without time limit; an exception the method raised is raised again here.
void Synchronize(const TThreadMethod& Method);

// Queues Method to run on the main thread and returns at once; called on the main
// thread it still waits its turn. A failure of a queued method has no caller to go back
// to: it is dropped, and the next request runs.
void Queue(TThreadMethod Method);

// Installs the function that wakes the main thread when a request is queued (the
// application object posts a message to its event loop). Empty: no wake-up.
void SetSynchronizeWakeup(std::function<void()> wakeup);

// A thread of its own running Execute. The thread object owns the system thread:
// destroying it terminates, resumes and waits for a thread that has not finished.
class TThread : public TObject {
 public:
  // A thread created suspended runs Execute only after Resume (or Start). One created
  // running starts once it is fully constructed: make it with TThread::New.
  explicit TThread(bool CreateSuspended);
  ~TThread() override;

  template <class T, class... Args>
  static std::unique_ptr<T> New(Args&&... args) {
    auto t = std::make_unique<T>(std::forward<Args>(args)...);
    t->AfterConstruction();
    return t;
  }
  // Starts a thread that was created running; New calls it.
  void AfterConstruction();

  void Start() { Resume(); }
  void Resume();
  // Suspends the calling thread when it is this thread, until Resume. From another
  // thread it only marks the thread suspended.
  void Suspend();
  bool Suspended() const;

  void Terminate();
  bool Terminated() const { return terminated_.load(); }
  bool Finished() const;

  // Kept as a flag: the object is always freed by its holder (a unique_ptr), so a
  // thread never frees itself; derived classes read it to refuse waiting on such threads.
  bool FreeOnTerminate() const { return free_on_terminate_; }
  void SetFreeOnTerminate(bool value) { free_on_terminate_ = value; }

  // Waits until Execute has returned. On the main thread it keeps running the
  // run-on-main-thread requests meanwhile (in steps of at most 1000 milliseconds), so a
  // thread waiting for such a request can finish.
  int WaitFor();
  // Terminate, resume and wait. A derived class whose Execute uses its own members
  // calls this in its destructor: by the time the base destructor runs they are gone.
  void TerminateAndWait();
  int ReturnValue() const { return return_value_; }
  void SetReturnValue(int value) { return_value_ = value; }

  // An exception that escaped Execute, if any.
  std::exception_ptr FatalException() const { return fatal_exception_; }

  TNotifyEvent OnTerminate;

 protected:
  virtual void Execute() = 0;
  // Runs after Execute; the base raises OnTerminate on the main thread.
  virtual void DoTerminate();

 private:
  void Body();
  void Launch();

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::thread thread_;
  bool create_suspended_;
  bool suspended_;
  bool finished_ = false;
  std::atomic<bool> terminated_{false};
  bool free_on_terminate_ = false;
  int return_value_ = 0;
  std::exception_ptr fatal_exception_;
};
