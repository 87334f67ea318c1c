// Worker threads that run one pass of work again and again until they are stopped.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "framework/Threads.h"
#include "net/IdException.h"

class EIdThreadException : public EIdException {
 public:
  using EIdException::EIdException;
};
// "Cannot call TerminateAndWaitFor on FreeAndTerminate threads"
class EIdThreadTerminateAndWaitFor : public EIdThreadException {
 public:
  using EIdThreadException::EIdThreadException;
};

class TIdBaseThread : public TThread {
 public:
  using TThread::TThread;
  // Runs AMethod on the main thread and waits for it (at once on the main thread).
  void Synchronize(const TThreadMethod& AMethod) { ::Synchronize(AMethod); }
};

class TIdThread;

using TIdExceptionThreadEvent =
    std::function<void(TIdThread* AThread, const Exception& AException)>;
using TIdNotifyThreadEvent = std::function<void(TIdThread* AThread)>;

enum TIdThreadStopMode { smTerminate, smSuspend };

class TIdThread : public TIdBaseThread {
 public:
  explicit TIdThread(bool ACreateSuspended = true);
  // Stops the thread and waits for its end before anything of it goes.
  ~TIdThread() override;

  // Lets a stopped thread work again.
  virtual void StartWork();
  // Stops the work: in the terminate mode the thread also ends.
  virtual void StopWork();
  virtual void TerminateWork();
  // Terminates the thread and waits for its end; refused for a thread that frees itself.
  virtual void TerminateAndWaitFor();
  // True when the thread is terminated, stopped or suspended.
  bool IsStopped();

  TIdThreadStopMode StopMode() const { return stop_mode_; }
  void SetStopMode(TIdThreadStopMode AValue) { stop_mode_ = AValue; }
  // The failure that ended the thread, if any.
  const std::string& TerminatingException() const { return terminating_exception_; }
  const std::type_info* TerminatingExceptionClass() const { return terminating_exception_class_; }

  // The data object the thread owns, freed after each run of work.
  TObject* Data() const { return data_.get(); }
  void SetData(std::unique_ptr<TObject> AValue) { data_ = std::move(AValue); }

  TIdExceptionThreadEvent OnException;
  TIdNotifyThreadEvent OnStopped;

 protected:
  void Execute() override;

  virtual void LeaveLoop() {}
  virtual void LeaveThread() {}
  virtual void EnterThread() {}
  virtual void EnterLoop() {}
  virtual void ReleaseData();
  virtual void ReportFailure(const Exception& AException);
  virtual void ReportStopped();
  // One pass of work.
  virtual void RunOnce() = 0;

  // Ends the thread and waits for it; the destructor of every class that overrides
  // RunOnce calls it first, so no pass runs on a half-destroyed object.
  void EndThread();

 private:
  std::unique_ptr<TObject> data_;
  std::unique_ptr<TCriticalSection> lock_;
  TIdThreadStopMode stop_mode_ = smTerminate;
  bool stopped_;
  std::string terminating_exception_;
  const std::type_info* terminating_exception_class_ = nullptr;
};
