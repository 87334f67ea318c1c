/*
 * Runs a worker thread's life. Execute suspends while the thread is stopped and runs RunOnce
 * passes while it is started. StartWork, StopWork and TerminateWork change the shared stopped_
 * flag under lock_. The data object is freed after each run of passes and at destruction. A
 * failure ends the thread and keeps its message and class.
 */
#include "net/IdThread.h"

#include <mutex>

#include "net/IdResourceStrings.h"

TIdThread::TIdThread(bool ACreateSuspended)
    : TIdBaseThread(ACreateSuspended),
      lock_(std::make_unique<TCriticalSection>()),
      stopped_(ACreateSuspended) {}

TIdThread::~TIdThread() {
  // Cleared first, so the thread does not free this object itself while the destructor runs.
  SetFreeOnTerminate(false);
  EndThread();
  ReleaseData();
  lock_.reset();
}

void TIdThread::EndThread() {
  if (Finished()) return;
  TerminateWork();
  // A suspended thread would never see the terminate, so it is resumed before the wait.
  if (Suspended()) Resume();
  WaitFor();
}

void TIdThread::Execute() {
  try {
    EnterThread();
    struct LeaveGuard {
      TIdThread* t;
      ~LeaveGuard() { t->LeaveThread(); }
    } leave_thread{this};
    while (!Terminated()) {
      if (IsStopped()) {
        ReportStopped();
        // Read again because the OnStopped handler may have started the work. Terminated is
        // checked around Suspend, so a terminate that comes meanwhile ends the loop.
        if (IsStopped()) {
          if (Terminated()) break;
          Suspend();  // until StartWork resumes it
          if (Terminated()) break;
        }
      }
      EnterLoop();
      struct LoopGuard {
        TIdThread* t;
        ~LoopGuard() {
          t->LeaveLoop();
          t->ReleaseData();
        }
      } leave_loop{this};
      while (!IsStopped()) RunOnce();
    }
  } catch (const Exception& e) {
    terminating_exception_ = e.Message();
    terminating_exception_class_ = &typeid(e);
    ReportFailure(e);
    TerminateWork();
  }
}

bool TIdThread::IsStopped() {
  // Once the destructor has freed lock_, the thread counts as stopped.
  if (!lock_) return true;
  std::lock_guard lock(*lock_);
  return Terminated() || stopped_ || Suspended();
}

void TIdThread::StartWork() {
  std::lock_guard lock(*lock_);
  // IsStopped locks lock_ again while it is held here, so the critical section must allow the same
  // thread to lock twice.
  if (IsStopped()) {
    stopped_ = false;
    Resume();
  }
}

void TIdThread::StopWork() {
  std::lock_guard lock(*lock_);
  if (!IsStopped()) {
    if (stop_mode_ == smTerminate) TerminateWork();
    stopped_ = true;
  }
}

void TIdThread::TerminateWork() {
  std::lock_guard lock(*lock_);
  stopped_ = true;
  Terminate();
}

void TIdThread::TerminateAndWaitFor() {
  if (FreeOnTerminate()) throw EIdThreadTerminateAndWaitFor(RSThreadTerminateAndWaitFor);
  TerminateWork();
  if (Suspended()) Resume();
  WaitFor();
}

void TIdThread::ReleaseData() {
  data_.reset();
}

void TIdThread::ReportFailure(const Exception& AException) {
  if (OnException) OnException(this, AException);
}

void TIdThread::ReportStopped() {
  if (OnStopped) OnStopped(this);
}
