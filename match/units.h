// The unit pass and the behaviour of each unit state.
#pragma once

#include "match/state.h"

constexpr float ArrivalRadiusSquared = 9.765625f;  // 3.125 px
constexpr float BackWithLeaderSquared = 400.0f;     // 20 px

void UpdateUnits();
// Moves the unit `step` pixels straight toward the target; may pass it by less than a step.
void StepToward(Unit& unit, float targetX, float targetY, float step);
void PaintStep(int seat, Unit& unit);
// Reads the seat's target rows (see match/nearest.h): refresh them after changing
// PaintGrid outside the unit pass.
void SeekCellStep(int seat, Unit& unit);
void ReturnStep(int seat, Unit& unit);
// Two thirds of the leader's speed on the cell under the unit.
float UnitStep(int seat, const Unit& unit);
