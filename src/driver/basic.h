#pragma once
// The basic package: title, grid, options, boundary array, starting heads and time stepping.
#include "driver/sim.h"

namespace aq {

struct Basic {};

void basicDefine(Sim& sim, Basic& pkg);
void basicAllocate(Sim& sim, Basic& pkg);
void basicReadPrepare(Sim& sim, Basic& pkg);
void basicStressSetup(Sim& sim, Basic& pkg);
void basicAdvance(Sim& sim, Basic& pkg);
void basicFormulate(Sim& sim, Basic& pkg);
void basicOutputControl(Sim& sim, Basic& pkg);
void basicOutput(Sim& sim, Basic& pkg);

}  // namespace aq
