#include "engine/plan/install_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using A = InstallAction;
using Actions = std::vector<InstallAction>;

std::string Names(const Actions& actions) {
  std::string out;
  for (InstallAction a : actions) out += std::string(out.empty() ? "" : " > ") + ActionName(a);
  return out;
}

Actions ActionsOf(const InstallPlan& plan) {
  Actions out;
  for (int i = 0; i < plan.count; ++i) out.push_back(plan.step[i].action);
  return out;
}

Actions operator+(Actions a, const Actions& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What each run form asks of the worker (the request it builds) and the steps it
// makes after the sales identifier.
struct Form {
  const char* name;
  bool silent, parameter, createShortcuts, autorun;
  Actions registration;  // with or without the Run value
  Actions links;         // the desktop, quick-launch and taskbar links, the icon tool
};

const Actions kSilentLinks = {A::kCreateDesktopAndTaskbarLinks};
const Actions kWizardLinks = {A::kCreateDesktopAndTaskbarLinks, A::kRunIconTool};
const Actions kNoRun = {A::kWriteRegistration};
const Actions kRun = {A::kWriteRegistrationWithRunValue};

const Form kForms[] = {
    // The silent forms: no Run value, the links whatever the box and the parameter.
    {"/SD", true, false, true, false, kNoRun, kSilentLinks},
    {"/S4", true, false, true, false, kNoRun, kSilentLinks},
    {"/S5", true, false, true, false, kNoRun, kSilentLinks},
    {"/S6 parameter 0", true, false, true, false, kNoRun, kSilentLinks},
    {"/S6 parameter 7", true, true, true, false, kNoRun, kSilentLinks},
    // The wizard's progress page passes 1.
    {"wizard quick", false, true, true, false, kNoRun, kWizardLinks},
    {"wizard custom, box and autorun", false, true, true, true, kRun, kWizardLinks},
    {"wizard custom, box only", false, true, true, false, kNoRun, kWizardLinks},
    {"wizard custom, autorun only", false, true, false, true, kRun, {}},
    {"wizard custom, neither", false, true, false, false, kNoRun, {}},
    // No form starts a wizard install with 0: the box alone makes no link.
    {"not silent, parameter 0", false, false, true, false, kNoRun, {}},
};

// Every run form, over an earlier install or not, with the maker's key or not:
// the exact steps in their order.
TEST(InstallPlan, EachFormEarlierInstallAndMakerKey) {
  const Actions head = {A::kRemoveEarlierDesktopLinks, A::kRemoveEarlierUninstallEntries};
  const Actions removal = {A::kApplyRemovalList};
  const Actions payload = {A::kWaitBeforePayload, A::kExtractPayload};
  const Actions firstEvents = {A::kRunFirstInstallEvents};
  const Actions reEvents = {A::kRunReinstallEvents};
  const Actions middle = {A::kWriteUninstallData,    A::kStartLogAfresh,
                          A::kDeferPayloadFailures,  A::kWriteDeferredLogLines,
                          A::kLogEventRefused,       A::kCreateStartMenuLinks};
  const Actions sales = {A::kWriteSalesIdentifier};
  for (const Form& form : kForms) {
    for (int earlier = 0; earlier < 2; ++earlier) {
      for (int maker = 0; maker < 2; ++maker) {
        PlanInputs in = {};
        in.silent = form.silent;
        in.parameter = form.parameter;
        in.createShortcuts = form.createShortcuts;
        in.autorun = form.autorun;
        in.earlierInstall = earlier != 0;
        in.makerKey = maker != 0;
        const Actions expected = head + (earlier ? removal : Actions{}) + payload +
                                 (maker ? reEvents : firstEvents) + middle + form.registration +
                                 sales + form.links;
        EXPECT_EQ(Names(ActionsOf(PlanInstall(in))), Names(expected))
            << form.name << (earlier ? ", earlier install" : ", no earlier install")
            << (maker ? ", maker key" : ", no maker key");
      }
    }
  }
}

// Each step's question of the directory and what it needs of the run so far, in
// a full plan: the events and the payload failures each ask, the uninstall data
// and the refused event's line go with the answer before them, the steps before
// the events keep their own questions (per entry), the log is started afresh
// only when the uninstall data step did not.
TEST(InstallPlan, GatesAndNeedsOfAFullPlan) {
  struct Row {
    InstallAction action;
    Gate gate;
    RunCondition needs;
  } rows[] = {
      {A::kRemoveEarlierDesktopLinks, Gate::kNone, RunCondition::kNone},
      {A::kRemoveEarlierUninstallEntries, Gate::kNone, RunCondition::kNone},
      {A::kApplyRemovalList, Gate::kNone, RunCondition::kNone},
      {A::kWaitBeforePayload, Gate::kNone, RunCondition::kNone},
      {A::kExtractPayload, Gate::kNone, RunCondition::kNone},
      {A::kRunReinstallEvents, Gate::kAskDirectory, RunCondition::kNone},
      {A::kWriteUninstallData, Gate::kLastAnswer, RunCondition::kNone},
      {A::kStartLogAfresh, Gate::kNone, RunCondition::kLogNotStarted},
      {A::kDeferPayloadFailures, Gate::kAskDirectory, RunCondition::kNone},
      {A::kWriteDeferredLogLines, Gate::kNone, RunCondition::kNone},
      {A::kLogEventRefused, Gate::kLastAnswer, RunCondition::kEventRefused},
      {A::kCreateStartMenuLinks, Gate::kAskDirectory, RunCondition::kNone},
      {A::kWriteRegistrationWithRunValue, Gate::kAskDirectory, RunCondition::kNone},
      {A::kWriteSalesIdentifier, Gate::kAskDirectory, RunCondition::kNone},
      {A::kCreateDesktopAndTaskbarLinks, Gate::kAskDirectory, RunCondition::kNone},
      {A::kRunIconTool, Gate::kAskDirectory, RunCondition::kNone},
  };
  PlanInputs in = {};
  in.parameter = in.createShortcuts = in.autorun = in.earlierInstall = in.makerKey = true;
  const InstallPlan plan = PlanInstall(in);
  ASSERT_EQ(plan.count, static_cast<int>(sizeof(rows) / sizeof(rows[0])));
  for (int i = 0; i < plan.count; ++i) {
    EXPECT_EQ(plan.step[i].action, rows[i].action) << "step " << i;
    EXPECT_EQ(plan.step[i].gate, rows[i].gate) << ActionName(rows[i].action);
    EXPECT_EQ(plan.step[i].needs, rows[i].needs) << ActionName(rows[i].action);
  }
}

// A step acts only when its gate's answer is yes and what it needs holds.
TEST(InstallPlan, StepRunsOnItsGateAndNeeds) {
  struct Row {
    Gate gate;
    RunCondition needs;
    RunFacts facts;
    bool runs;
  } rows[] = {
      {Gate::kNone, RunCondition::kNone, {false, false, false}, true},
      {Gate::kAskDirectory, RunCondition::kNone, {true, false, false}, true},
      {Gate::kAskDirectory, RunCondition::kNone, {false, true, true}, false},
      {Gate::kLastAnswer, RunCondition::kNone, {false, true, true}, false},
      {Gate::kLastAnswer, RunCondition::kNone, {true, false, false}, true},
      {Gate::kNone, RunCondition::kLogNotStarted, {false, false, false}, true},
      {Gate::kNone, RunCondition::kLogNotStarted, {true, true, false}, false},
      {Gate::kLastAnswer, RunCondition::kEventRefused, {true, false, true}, true},
      {Gate::kLastAnswer, RunCondition::kEventRefused, {true, false, false}, false},
      {Gate::kLastAnswer, RunCondition::kEventRefused, {false, false, true}, false},
  };
  for (const Row& r : rows) {
    PlanStep step = {A::kLogEventRefused, PlanCondition::kAlways, r.gate, r.needs};
    EXPECT_EQ(StepRuns(step, r.facts), r.runs) << "row " << (&r - rows);
  }
}

// The table holds every step once: a step missing from it would never run.
TEST(InstallPlan, TableHoldsEveryStepOnce) {
  int count = 0;
  const PlanStep* table = PlanTable(count);
  const int last = static_cast<int>(A::kRunIconTool);
  ASSERT_EQ(count, last + 1);
  std::vector<int> seen(last + 1, 0);
  for (int i = 0; i < count; ++i) ++seen[static_cast<int>(table[i].action)];
  for (int a = 0; a <= last; ++a) EXPECT_EQ(seen[a], 1) << ActionName(static_cast<A>(a));
}

}  // namespace
