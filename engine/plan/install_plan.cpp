/*
 * Keeps the install's steps in one constant table, picks out those a run needs, and decides for
 * each whether it acts when its turn comes. PlanInstall filters on inputs known before the run;
 * StepRuns judges a planned step against facts gathered during it, so a step can be planned and
 * still not act. Both depend only on their arguments and constant data. The text functions at the
 * end only put the enumerators into words.
 */
#include "engine/plan/install_plan.h"

namespace {

using A = InstallAction;
using P = PlanCondition;
using G = Gate;
using R = RunCondition;

// The order of the install. The links and registry values the steps write each
// ask, inside their step, whether the file they name is there; the removal list
// and the payload ask the directory for every entry, the event commands before
// each program.
constexpr PlanStep kTable[] = {
    {A::kRemoveEarlierDesktopLinks, P::kAlways, G::kNone, R::kNone},
    {A::kRemoveEarlierUninstallEntries, P::kAlways, G::kNone, R::kNone},
    {A::kApplyRemovalList, P::kEarlierInstall, G::kNone, R::kNone},
    {A::kWaitBeforePayload, P::kAlways, G::kNone, R::kNone},
    {A::kExtractPayload, P::kAlways, G::kNone, R::kNone},
    {A::kRunFirstInstallEvents, P::kNoMakerKey, G::kAskDirectory, R::kNone},
    {A::kRunReinstallEvents, P::kMakerKey, G::kAskDirectory, R::kNone},
    {A::kWriteUninstallData, P::kAlways, G::kLastAnswer, R::kNone},
    {A::kStartLogAfresh, P::kAlways, G::kNone, R::kLogNotStarted},
    {A::kDeferPayloadFailures, P::kAlways, G::kAskDirectory, R::kNone},
    {A::kWriteDeferredLogLines, P::kAlways, G::kNone, R::kNone},
    {A::kLogEventRefused, P::kAlways, G::kLastAnswer, R::kEventRefused},
    {A::kCreateStartMenuLinks, P::kAlways, G::kAskDirectory, R::kNone},
    {A::kWriteRegistration, P::kNoAutorun, G::kAskDirectory, R::kNone},
    {A::kWriteRegistrationWithRunValue, P::kAutorun, G::kAskDirectory, R::kNone},
    {A::kWriteSalesIdentifier, P::kAlways, G::kAskDirectory, R::kNone},
    {A::kCreateDesktopAndTaskbarLinks, P::kLinksAsked, G::kAskDirectory, R::kNone},
    {A::kRunIconTool, P::kWizardLinks, G::kAskDirectory, R::kNone},
};
constexpr int kTableCount = static_cast<int>(sizeof(kTable) / sizeof(kTable[0]));
// PlanInstall appends without a bounds check and relies on this: even if every row held, the 18
// rows fit the 24 places.
static_assert(kTableCount <= InstallPlan::kCapacity, "a plan holds every step of the table");

// Opposite conditions split a choice between two rows, so a plan has exactly one of the two event
// steps and one of the two registration steps. A silent run meets kLinksAsked but not
// kWizardLinks: it gets the links without the icon tool.
bool Holds(PlanCondition when, const PlanInputs& in) {
  // The wizard's box makes the desktop and taskbar links and runs the icon tool;
  // a silent form makes the links whatever the box and the parameter say.
  const bool wizardLinks = !in.silent && in.createShortcuts && in.parameter;
  switch (when) {
    case P::kAlways: return true;
    case P::kEarlierInstall: return in.earlierInstall;
    case P::kMakerKey: return in.makerKey;
    case P::kNoMakerKey: return !in.makerKey;
    case P::kNoAutorun: return !in.autorun;
    case P::kAutorun: return in.autorun;
    case P::kLinksAsked: return in.silent || wizardLinks;
    case P::kWizardLinks: return wizardLinks;
  }
  return false;
}

}  // namespace

// The pointer is to static storage: it stays valid for the whole run and is not the caller's to
// free.
const PlanStep* PlanTable(int& count) {
  count = kTableCount;
  return kTable;
}

InstallPlan PlanInstall(const PlanInputs& inputs) {
  // Zeroing makes count the next free place. Places past count also read as
  // kRemoveEarlierDesktopLinks, the enumerator with value 0, so a reader must stop at count.
  InstallPlan plan = {};
  for (const PlanStep& step : kTable)
    if (Holds(step.when, inputs)) plan.step[plan.count++] = step;
  return plan;
}

bool StepRuns(const PlanStep& step, const RunFacts& facts) {
  // Both asking gates look alike here; the caller must have refreshed directoryAnswer for
  // kAskDirectory and left it alone for kLastAnswer. kWriteUninstallData thus reuses the answer
  // got for the event step planned before it.
  if (step.gate != G::kNone && !facts.directoryAnswer) return false;
  switch (step.needs) {
    case R::kNone: return true;
    // If the directory's answer was no, kWriteUninstallData is skipped and logStarted stays false,
    // so the ungated kStartLogAfresh acts instead.
    case R::kLogNotStarted: return !facts.logStarted;
    case R::kEventRefused: return facts.eventRefused;
  }
  return false;
}

// Several names differ from their enumerators ("Previous" for "Earlier"), so neither can be
// derived from the other.
const char* ActionName(InstallAction action) {
  switch (action) {
    case A::kRemoveEarlierDesktopLinks: return "RemovePreviousDesktopLinks";
    case A::kRemoveEarlierUninstallEntries: return "RemovePreviousUninstallEntries";
    case A::kApplyRemovalList: return "ApplyRemovalList";
    case A::kWaitBeforePayload: return "Sleep(1000)";
    case A::kExtractPayload: return "ExtractPayload";
    case A::kRunFirstInstallEvents: return "RunEventCommands(firstInstallCommands)";
    case A::kRunReinstallEvents: return "RunEventCommands(reinstallCommands)";
    case A::kWriteUninstallData: return "WriteUninstallData";
    case A::kStartLogAfresh: return "StartInstallLogAfresh";
    case A::kDeferPayloadFailures: return "DeferPayloadFailures";
    case A::kWriteDeferredLogLines: return "WriteDeferredLogLines";
    case A::kLogEventRefused: return "LogLine::kNotAsWritten";
    case A::kCreateStartMenuLinks: return "CreateStartMenuShortcuts";
    case A::kWriteRegistration: return "WriteRegistration";
    case A::kWriteRegistrationWithRunValue: return "WriteRegistration(autorun)";
    case A::kWriteSalesIdentifier: return "WriteSalesIdentifier";
    case A::kCreateDesktopAndTaskbarLinks: return "CreateDesktopAndTaskbarShortcuts";
    case A::kRunIconTool: return "RunIconAnimationTool";
  }
  return "?";
}

// Empty text means the step is unconditional; "?" marks a value outside the enumeration.
const char* PlanConditionText(PlanCondition when) {
  switch (when) {
    case P::kAlways: return "";
    case P::kEarlierInstall: return "earlier install";
    case P::kMakerKey: return "maker key";
    case P::kNoMakerKey: return "no maker key";
    case P::kNoAutorun: return "no autorun";
    case P::kAutorun: return "autorun";
    case P::kLinksAsked: return "silent, or box and parameter";
    case P::kWizardLinks: return "wizard, box and parameter";
  }
  return "?";
}

const char* GateText(Gate gate) {
  switch (gate) {
    case G::kNone: return "";
    case G::kAskDirectory: return "asked";
    case G::kLastAnswer: return "the answer before";
  }
  return "?";
}

const char* RunConditionText(RunCondition needs) {
  switch (needs) {
    case R::kNone: return "";
    case R::kLogNotStarted: return "log not started";
    case R::kEventRefused: return "an event refused";
  }
  return "?";
}
