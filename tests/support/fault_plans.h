#pragma once
// The plans of a fault injector, the same on every system: which matching
// call fails, and with what error.

#include <vector>

namespace trelmox::testing {

template <typename Match, typename Error>
struct FaultPlan {
  Match match;
  int failAt = 0;  // the matching call that fails; 0 for every one
  Error error{};
  int matched = 0;
};

// Counts the call against every plan that `matches` and answers whether it
// fails, with the error of the first plan that decides. Every matching plan
// counts it, the deciding one too, so that plans add up.
template <typename Match, typename Error, typename Matches>
bool PlannedFailure(std::vector<FaultPlan<Match, Error>>& plans, const Matches& matches,
                    Error* error) {
  bool fails = false;
  for (FaultPlan<Match, Error>& plan : plans) {
    if (!matches(plan.match)) continue;
    const int number = ++plan.matched;
    if (!fails && (plan.failAt == 0 || plan.failAt == number)) {
      fails = true;
      *error = plan.error;
    }
  }
  return fails;
}

}  // namespace trelmox::testing
