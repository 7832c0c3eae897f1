#pragma once
// The UI port's conformance cases, as functions of a driver so that they run on every backend
// (PortConformance_test.cpp) and on deliberately broken backends (PortMutants_test.cpp).
#include "tests/unit/Ui/PortDriver.h"

namespace ZolvaTest::Conformance {

void WindowLife(IPortDriver& driver);
void NotificationsArriveBeforeTheCallReturns(IPortDriver& driver);
void FocusMovesInOrder(IPortDriver& driver);
void ClientAreaLeavesTheModelsInsets(IPortDriver& driver);
void HitTestDecidesDragging(IPortDriver& driver);
void PaintingHappensOnlyInPaintPasses(IPortDriver& driver);
void TheGameSurfaceIsPaintedByItsModel(IPortDriver& driver);
void TimersFireInThePumpUntilKilled(IPortDriver& driver);
void WaitingEndsWhenAnEventIsDue(IPortDriver& driver);
void TheBusKeepsOrderAndQuitComesLast(IPortDriver& driver);
void PostIsSafeFromOtherThreads(IPortDriver& driver);
void PageEventsAndParamsArriveAsThePageLoads(IPortDriver& driver);
void FailedAndRefusedLoads(IPortDriver& driver);
void ComboBoxSelectsByIndex(IPortDriver& driver);

struct Case {
  const char* name;
  void (*run)(IPortDriver&);
};
extern const Case kCases[];
extern const int kCaseCount;

} // namespace ZolvaTest::Conformance
