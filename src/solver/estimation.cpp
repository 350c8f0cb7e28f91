// Velocity estimation (to be built).
#include "solver/estimation.h"

namespace qorv::solver {

void VELCALC(std::int16_t& tries, SolverIo&, BinHooks& hooks) {
  tries = 0;
  hooks.report(-1);
}

}  // namespace qorv::solver
