// Each conformance case fails on a backend that gets its point wrong: the in-memory backend
// with one behaviour broken on purpose. A case that passed here would prove nothing.
#include "tests/unit/Ui/FakeDriver.h"
#include "tests/unit/Ui/PortConformance.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace ZolvaTest {
namespace {

using namespace Zolva;
using namespace Zolva::Ui;

// Destroying a window leaves its children behind.
struct OrphansChildren : FakeUi {
  void DestroyWindow(WindowId window) override { windows.erase(window); }
};

// Moves without telling the window.
struct MovesSilently : FakeUi {
  void Move(WindowId window, const Rect& rect) override {
    if (FakeWindow* w = Find(window)) w->rect = rect;
  }
};

// Focus goes to the new window without the old one hearing that it lost it.
struct ForgetsDeactivation : FakeUi {
  void Focus(WindowId window) override {
    FakeUi::Focus(kNoWindow);
    focused = window;
    if (FakeWindow* w = Find(window); w != nullptr && w->handler != nullptr) {
      w->handler->OnEvent(window, Event::Activated(true));
      w->handler->OnEvent(window, Event::Focused(true));
    }
  }
  WindowId GetForeground() override { return focused; }
  WindowId focused = kNoWindow;
};

// The client area is the whole window whatever the model draws around it.
struct IgnoresInsets : FakeUi {
  Rect GetClientRect(WindowId window) override {
    const Rect r = GetWindowRect(window);
    return {0, 0, r.Width(), r.Height()};
  }
};

// Drags wherever the pointer is pressed.
struct DragsEverywhere : FakeUi {
  HitResult AskHitTest(IWindowHandler&, Point) override { return HitResult::Caption(); }
};

// Paints at once when a part is marked.
struct PaintsEagerly : FakeUi {
  void Invalidate(WindowId window, const Rect& rect) override {
    FakeUi::Invalidate(window, rect);
    if (FakeWindow* w = Find(window)) Paint(*w);
  }
};

// Leaves the game surface to the plug-in from the start: its model never paints there.
struct LeavesTheGameSurfaceUnpainted : FakeUi {
  void Paint(FakeWindow& window) override {
    if (window.gameSurface) {
      window.dirty = {};
      return;
    }
    FakeUi::Paint(window);
  }
};

// Accepts timers and never fires them.
struct DropsTimers : FakeUi {
  bool SetTimer(WindowId window, _dword, _dword) override { return Find(window) != nullptr; }
};

// Always waits the whole time.
struct OversleepsEvents : FakeUi {
  void WaitForEvents(_dword milliseconds) override { clock += milliseconds; }
};

// Puts the quit where it is asked for instead of after what is queued.
struct QuitsEarly : FakeUi {
  void PostQuit(int code) override { Post(kNoWindow, kWmQuit, std::uintptr_t(code), 0); }
};

// Loses posts from threads other than the one that made it.
struct LosesForeignPosts : FakeUi {
  bool Post(WindowId window, _dword message, std::uintptr_t wparam, std::intptr_t lparam) override {
    if (std::this_thread::get_id() != owner) return true;
    return FakeUi::Post(window, message, wparam, lparam);
  }
  std::thread::id owner = std::this_thread::get_id();
};

// A view that forwards everything to the real one, with events and states given by a filter.
class FilteredView final : public IBrowserView, IBrowserEvents {
public:
  FilteredView(IBrowserView* inner, bool neverComplete, bool dropFailures)
      : mInner(inner), mNeverComplete(neverComplete), mDropFailures(dropFailures) {
    mInner->SetEvents(this);
  }
  WindowId Window() override { return mInner->Window(); }
  void SetEvents(IBrowserEvents* events) override { mEvents = events; }
  bool Navigate(const char16_t* url) override { return mInner->Navigate(url); }
  WString Location() override { return mInner->Location(); }
  LoadState State() override { return mNeverComplete ? LoadState::Interactive : mInner->State(); }
  void Refresh() override { mInner->Refresh(); }
  void SetOption(PageOption option, bool enabled) override { mInner->SetOption(option, enabled); }
  bool CollectParams(Array<WString>& names, Array<WString>& values) override {
    return mInner->CollectParams(names, values);
  }
  void Destroy() override {
    mInner->Destroy();
    delete this;
  }

private:
  bool OnBeforeNavigate(const char16_t* url, bool top) override {
    const bool go = mEvents->OnBeforeNavigate(url, top);
    return mDropFailures || go; // a backend that ignores the answer
  }
  void OnNavigateComplete(const char16_t* url, bool top) override { mEvents->OnNavigateComplete(url, top); }
  void OnDocumentComplete(const char16_t* url, bool top) override {
    if (!mNeverComplete) mEvents->OnDocumentComplete(url, top);
  }
  void OnNavigateError(const char16_t* url, bool top, int status) override {
    if (!mDropFailures) mEvents->OnNavigateError(url, top, status);
  }
  void OnBeforeScriptExecute(bool top) override { mEvents->OnBeforeScriptExecute(top); }
  bool OnNewWindow(const char16_t* url) override { return mEvents->OnNewWindow(url); }
  void OnParam(const char16_t* name, const char16_t* value) override { mEvents->OnParam(name, value); }
  void OnExternalCall(const char16_t* name, const char16_t* argument) override {
    mEvents->OnExternalCall(name, argument);
  }
  IBrowserView* mInner;
  IBrowserEvents* mEvents = nullptr;
  bool mNeverComplete, mDropFailures;
};

// Pages never finish loading (no complete state, no document-complete).
struct PagesNeverComplete : FakeUi {
  IBrowserView* HostPage(WindowId owner, const Rect& rect) override {
    return new FilteredView(FakeUi::HostPage(owner, rect), true, false);
  }
};

// Failures go unreported and refusals are ignored.
struct HidesFailures : FakeUi {
  IBrowserView* HostPage(WindowId owner, const Rect& rect) override {
    return new FilteredView(FakeUi::HostPage(owner, rect), false, true);
  }
};

template <class Backend>
PortDriverFactory Make() {
  return [] { return std::unique_ptr<IPortDriver>(new FakeDriver<Backend>()); };
}

// Selects whatever index it is given, even past the items.
struct SelectsPastTheItems : FakeUi {
  void ComboSelect(WindowId control, int index) override {
    if (FakeWindow* w = Find(control); w != nullptr && w->control) w->control->selection = index;
  }
};

struct Mutant {
  const char* caseName;
  const char* what;
  PortDriverFactory make;
};

const Mutant kMutants[] = {
    {"WindowLife", "children outlive their parent", Make<OrphansChildren>()},
    {"NotificationsArriveBeforeTheCallReturns", "moves and sizes unreported", Make<MovesSilently>()},
    {"FocusMovesInOrder", "no deactivation", Make<ForgetsDeactivation>()},
    {"ClientAreaLeavesTheModelsInsets", "client area ignores insets", Make<IgnoresInsets>()},
    {"HitTestDecidesDragging", "drags without asking the model", Make<DragsEverywhere>()},
    {"PaintingHappensOnlyInPaintPasses", "paints outside paint passes", Make<PaintsEagerly>()},
    {"TheGameSurfaceIsPaintedByItsModel", "the game surface is never painted", Make<LeavesTheGameSurfaceUnpainted>()},
    {"TimersFireInThePumpUntilKilled", "timers never fire", Make<DropsTimers>()},
    {"WaitingEndsWhenAnEventIsDue", "waits ignore events", Make<OversleepsEvents>()},
    {"TheBusKeepsOrderAndQuitComesLast", "quit before queued messages", Make<QuitsEarly>()},
    {"PostIsSafeFromOtherThreads", "posts from other threads lost", Make<LosesForeignPosts>()},
    {"PageEventsAndParamsArriveAsThePageLoads", "pages never complete", Make<PagesNeverComplete>()},
    {"FailedAndRefusedLoads", "failures hidden, refusals ignored", Make<HidesFailures>()},
    {"ComboBoxSelectsByIndex", "selects past the items", Make<SelectsPastTheItems>()},
};

void (*CaseNamed(const char* name))(IPortDriver&) {
  for (int i = 0; i < Conformance::kCaseCount; i++)
    if (std::strcmp(Conformance::kCases[i].name, name) == 0) return Conformance::kCases[i].run;
  return nullptr;
}

TEST(PortMutantsTable, EveryCaseHasABrokenBackendItCatches) {
  for (int i = 0; i < Conformance::kCaseCount; i++) {
    bool covered = false;
    for (const Mutant& mutant : kMutants)
      covered = covered || std::strcmp(mutant.caseName, Conformance::kCases[i].name) == 0;
    EXPECT_TRUE(covered) << Conformance::kCases[i].name;
  }
}

class PortMutants : public ::testing::TestWithParam<Mutant> {};

TEST_P(PortMutants, TheCaseFailsOnTheBrokenBackend) {
  const Mutant& mutant = GetParam();
  auto run = CaseNamed(mutant.caseName);
  ASSERT_NE(run, nullptr) << mutant.caseName;
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    std::unique_ptr<IPortDriver> driver = mutant.make();
    run(*driver);
  }
  EXPECT_GT(failures.size(), 0) << mutant.caseName << " passed on a backend where " << mutant.what;
}

void PrintTo(const Mutant& mutant, std::ostream* out) { *out << mutant.caseName; }

std::string MutantName(const ::testing::TestParamInfo<Mutant>& param) { return param.param.caseName; }

INSTANTIATE_TEST_SUITE_P(Cases, PortMutants, ::testing::ValuesIn(kMutants), MutantName);

} // namespace
} // namespace ZolvaTest
