// The install's plan: which steps a run takes, in which order, and what each
// needs before it acts, decided from the run form's choices and what the worker
// found before changing anything (an earlier install in the directory, the
// maker's key). Platform-free: one table holds the order of every step
// (docs/architecture.md shows it, tests/docs/test_step_diagram.py checks the
// two agree); the worker applies a run's plan in one loop.
#pragma once

// One step of the install, named after the worker's call that does it.
enum class InstallAction {
  kRemoveEarlierDesktopLinks,
  kRemoveEarlierUninstallEntries,
  kApplyRemovalList,
  kWaitBeforePayload,  // Sleep(1000)
  kExtractPayload,
  kRunFirstInstallEvents,
  kRunReinstallEvents,
  kWriteUninstallData,  // starts install.log afresh
  kStartLogAfresh,      // the uninstall data step did not run
  kDeferPayloadFailures,   // the payload's failures join the deferred lines
  kWriteDeferredLogLines,  // the lines that follow the log's restart (install_log.h)
  kLogEventRefused,
  kCreateStartMenuLinks,
  kWriteRegistration,            // without the Run value
  kWriteRegistrationWithRunValue,
  kWriteSalesIdentifier,
  kCreateDesktopAndTaskbarLinks,
  kRunIconTool,
};

// When a step is in a run's plan at all.
enum class PlanCondition {
  kAlways,
  kEarlierInstall,   // the directory holds an earlier install of this product
  kMakerKey,         // HKLM\SOFTWARE\velmo exists: the reinstall events
  kNoMakerKey,       // the first-install events
  kNoAutorun,
  kAutorun,
  kLinksAsked,       // silent, or the wizard's box ticked with a nonzero parameter
  kWizardLinks,      // not silent, the box ticked, a nonzero parameter
};

// What the install directory must still be when the step comes up.
enum class Gate {
  kNone,          // nothing asked: the step keeps its own questions (per entry)
  kAskDirectory,  // asked just before: a directory no longer the judged one skips it
  kLastAnswer,    // no new question: runs when the last question's answer was yes
};

// A fact of the run so far that the step needs.
enum class RunCondition {
  kNone,
  kLogNotStarted,  // the uninstall data step did not start install.log afresh
  kEventRefused,   // an event program was not the file this run wrote
};

struct PlanStep {
  InstallAction action;
  PlanCondition when;
  Gate gate;
  RunCondition needs;
};

// What the plan is made from: the request's choices and what Detect found.
struct PlanInputs {
  bool silent;           // a silent form
  bool parameter;        // the thread parameter is nonzero (the wizard's 1, /S6's value)
  bool createShortcuts;  // the custom page's quick-launch box
  bool autorun;          // the Run value
  bool earlierInstall;   // the directory holds an earlier install
  bool makerKey;         // HKLM\SOFTWARE\velmo exists
};

struct InstallPlan {
  static constexpr int kCapacity = 24;
  PlanStep step[kCapacity];
  int count;
};

// Every step in install order, each with its condition: count receives how many.
const PlanStep* PlanTable(int& count);

// The steps of the table whose condition holds for these inputs, in table order.
InstallPlan PlanInstall(const PlanInputs& inputs);

// The facts Apply has gathered when a step comes up.
struct RunFacts {
  bool directoryAnswer;  // the last answer to "is the directory still the judged one"
  bool logStarted;       // the uninstall data step ran
  bool eventRefused;     // an event program was refused
};

// Whether a planned step acts, given the facts (its gate's question already asked).
bool StepRuns(const PlanStep& step, const RunFacts& facts);

// Names for the documents and the tests: the worker's call, the condition's text.
const char* ActionName(InstallAction action);
const char* PlanConditionText(PlanCondition when);
const char* GateText(Gate gate);
const char* RunConditionText(RunCondition needs);
