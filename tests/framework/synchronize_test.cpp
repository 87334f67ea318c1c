/*
 * Tests handing work from threads to the main thread: Synchronize runs a call there and waits,
 * passing its exception back to the caller. Queue leaves the call to run later, in order with the
 * other requests, and drops its exception. Pending requests run when the main thread waits for a
 * thread, calls CheckSynchronize or processes messages. TThread's own life is tested too:
 * suspended start, Resume, Suspend, Terminate and a destructor that waits.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/SysUtils.h"
#include "framework/Threads.h"
#include "tests/support/TestApp.h"

namespace {

// Runs a lambda as a thread body; it starts suspended, so nothing runs until Resume.
class LambdaThread : public TThread {
 public:
  explicit LambdaThread(std::function<void(LambdaThread&)> body)
      : TThread(true), body_(std::move(body)) {}
  // Terminating and waiting here keeps the thread from outliving the locals its lambda captures by
  // reference.
  ~LambdaThread() override { TerminateAndWait(); }
  using TThread::Terminated;

 protected:
  void Execute() override { body_(*this); }

 private:
  std::function<void(LambdaThread&)> body_;
};

TEST(Synchronize, RunsOnTheMainThreadAndHandsBackResultAndFailure) {
  int result = 0;
  std::string failure;
  bool ran_on_main = false;
  LambdaThread worker([&](LambdaThread&) {
    Synchronize([&] {
      ran_on_main = IsMainThread();
      result = 42;
    });
    try {
      // The exception thrown on the main thread is raised again in the worker, message intact.
      Synchronize([] { throw Exception("Not all bytes sent."); });
    } catch (const Exception& e) {
      failure = e.Message();
    }
  });
  worker.Resume();
  worker.WaitFor();  // runs the requests while it waits
  EXPECT_TRUE(ran_on_main);
  EXPECT_EQ(result, 42);
  EXPECT_EQ(failure, "Not all bytes sent.");
}

TEST(Queue, RunsOnTheMainThreadInOrderAmongWaitingRequestsAndAFailureStopsNothing) {
  std::vector<std::string> ran;
  bool all_on_main = true;
  auto note = [&](std::string what) {
    all_on_main = all_on_main && IsMainThread();
    ran.push_back(std::move(what));
  };
  LambdaThread worker([&](LambdaThread&) {
    Queue([&] { note("first"); });
    // Its exception reaches no one, and the requests after it still run.
    Queue([] { throw Exception("lost"); });
    Synchronize([&] { note("waited"); });
    Queue([&] { note("last"); });
  });
  worker.Resume();
  worker.WaitFor();
  // Runs what is still queued, such as "last", which the worker left after its final wait.
  CheckSynchronize();
  EXPECT_TRUE(all_on_main);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "waited", "last"}));
  // On the main thread too it waits its turn.
  bool later = false;
  Queue([&] { later = true; });
  EXPECT_FALSE(later);
  CheckSynchronize();
  EXPECT_TRUE(later);
}

TEST(Synchronize, OnTheMainThreadRunsAtOnce) {
  int calls = 0;
  // On the main thread the call runs before Synchronize returns.
  Synchronize([&] { ++calls; });
  EXPECT_EQ(calls, 1);
}

// The server's close: the main thread stops a listener that is itself waiting for a
// delivery on the main thread. The wait must run the delivery instead of dead-locking.
TEST(Synchronize, WaitingForAThreadThatWaitsForADeliveryDoesNotDeadlock) {
  std::atomic<bool> handing_over{false};
  int delivered = 0;
  LambdaThread listener([&](LambdaThread& self) {
    while (!self.Terminated()) {
      // Set before the first Synchronize, so Terminate comes only once the listener is handing
      // over.
      handing_over = true;
      Synchronize([&] { ++delivered; });
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  listener.Resume();
  while (!handing_over) std::this_thread::yield();
  auto start = std::chrono::steady_clock::now();
  listener.Terminate();
  listener.WaitFor();
  EXPECT_TRUE(listener.Finished());
  EXPECT_GE(delivered, 1);
  // WaitFor must run the pending delivery; the three-second limit tells a dead-lock from a slow
  // finish.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(Synchronize, TheEventLoopRunsRequestsWhenWoken) {
  int delivered = 0;
  LambdaThread worker([&](LambdaThread&) { Synchronize([&] { ++delivered; }); });
  worker.Resume();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Only the message loop runs the request here; the deadline bounds a request that is never
  // woken.
  while (!worker.Finished() && std::chrono::steady_clock::now() < deadline)
    TestApp().ProcessMessages();
  EXPECT_EQ(delivered, 1);
}

TEST(Thread, DestroyingARunningThreadTerminatesAndWaitsForIt) {
  std::atomic<bool> ended{false};
  {
    LambdaThread t([&](LambdaThread& self) {
      while (!self.Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ended = true;
    });
    t.Resume();
  }
  EXPECT_TRUE(ended);
}

TEST(Thread, ASuspendedThreadRunsOnlyAfterResume) {
  std::atomic<int> passes{0};
  LambdaThread t([&](LambdaThread& self) {
    ++passes;
    self.Suspend();  // parks itself until resumed
    ++passes;
  });
  // Gives a thread that had started by mistake time to run, so zero passes shows it waited for
  // Resume.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(passes, 0);
  t.Resume();
  while (!t.Suspended() || passes < 1) std::this_thread::yield();
  EXPECT_EQ(passes, 1);
  t.Resume();
  t.WaitFor();
  EXPECT_EQ(passes, 2);
}

}  // namespace
