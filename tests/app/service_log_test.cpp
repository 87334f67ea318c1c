// The window's log list as a sink: lines from the thread that answers reach the list on
// the main thread, in order, and a flood waiting for a busy main thread keeps no more
// lines than the list would.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/ServiceLog.h"
#include "framework/StdCtrls.h"
#include "framework/Threads.h"

namespace {

std::vector<std::string> LinesOf(TMemo& memo) {
  std::vector<std::string> lines;
  for (int i = 0; i < memo.Lines().Count(); ++i) lines.push_back(memo.Lines()[i]);
  return lines;
}

TEST(MemoLogSink, LinesFromAnotherThreadArriveOnTheMainThreadInOrderAndBounded) {
  TComponent owner(nullptr);
  TMemo* memo = TComponent::Create<TMemo>(&owner);
  memo->SetMaxLines(3);
  TServiceLog log;
  log.Attach(std::make_unique<TMemoLogSink>(memo));
  std::thread([&] {
    for (int i = 1; i <= 5; ++i) log.Add("w" + std::to_string(i));
  }).join();
  EXPECT_TRUE(LinesOf(*memo).empty()) << "only the main thread touches the list";
  CheckSynchronize();
  EXPECT_EQ(LinesOf(*memo), (std::vector<std::string>{"w3", "w4", "w5"}));
  std::thread([&] { log.Add("w6"); }).join();
  // A line of the main thread's own comes after those written before it.
  log.Add("main");
  EXPECT_EQ(LinesOf(*memo), (std::vector<std::string>{"w5", "w6", "main"}));
}

TEST(MemoLogSink, ALineQueuedForASinkThatIsGoneIsDropped) {
  TComponent owner(nullptr);
  TMemo* memo = TComponent::Create<TMemo>(&owner);
  {
    TServiceLog log;
    log.Attach(std::make_unique<TMemoLogSink>(memo));
    std::thread([&] { log.Add("late"); }).join();
  }
  CheckSynchronize();
  EXPECT_EQ(memo->Lines().Count(), 0);
}

}  // namespace
