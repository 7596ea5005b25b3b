/*
 * Base goals answer Idle in every direction. A sequence passes each call to its head goal and
 * drops it when done. A set tries its goals in order, and a goal that answered Wait keeps the
 * receive or send direction until it answers otherwise.
 */
#include "jobwarden/connection/goal.h"

namespace jobwarden {

GoalResult CGoal::ReceiveStep(std::string&, CGoalStream&) { return GoalResult::Idle; }
GoalResult CGoal::SendStep(CGoalStream&) { return GoalResult::Idle; }
GoalResult CGoal::DeviceStatusStep() { return GoalResult::Idle; }
GoalResult CGoal::quiet_step(CGoalStream&, bool) { return GoalResult::Idle; }

template <typename Step>
GoalResult CGoalSequence::run_head(Step&& step) {
  if (goals_.empty()) return GoalResult::Done;
  const GoalResult result = step(*goals_.front());
  if (result != GoalResult::Done) return result;
  goals_.pop_front();
  // A finished goal that was not the last yields Progress, so the caller calls again for the next
  // goal.
  return goals_.empty() ? GoalResult::Done : GoalResult::Progress;
}

GoalResult CGoalSequence::ReceiveStep(std::string& received, CGoalStream& stream) {
  return run_head([&](CGoal& goal) { return goal.ReceiveStep(received, stream); });
}

GoalResult CGoalSequence::SendStep(CGoalStream& stream) {
  return run_head([&](CGoal& goal) { return goal.SendStep(stream); });
}

GoalResult CGoalSequence::DeviceStatusStep() {
  return run_head([](CGoal& goal) { return goal.DeviceStatusStep(); });
}

GoalResult CGoalSequence::quiet_step(CGoalStream& stream, bool peer_closed) {
  return run_head([&](CGoal& goal) { return goal.quiet_step(stream, peer_closed); });
}

template <typename Step>
GoalResult CGoalSet::run_owned(CGoal*& owner, Step&& step) {
  // An empty set answers Failed, while an empty sequence answers Done.
  if (goals_.empty()) return GoalResult::Failed;
  GoalResult answer = GoalResult::Idle;
  for (auto it = goals_.begin(); it != goals_.end();) {
    // While a goal owns this direction, only that goal is stepped.
    if (owner && it->get() != owner) {
      ++it;
      continue;
    }
    const GoalResult result = step(**it);
    if (result == GoalResult::Done) {
      if (owner == it->get()) owner = nullptr;
      it = goals_.erase(it);
      answer = goals_.empty() ? GoalResult::Done : GoalResult::Progress;
      break;
    }
    // Wait hands the direction to this goal. Any answer but Idle stops the loop, so at most one
    // goal acts per call.
    if (result == GoalResult::Wait) owner = it->get();
    if (result != GoalResult::Idle || owner) {
      answer = result;
      break;
    }
    ++it;
  }
  // Any answer but Wait releases the direction, Idle from the owner included: the next call tries
  // every goal again from the head.
  if (answer != GoalResult::Wait) owner = nullptr;
  return answer;
}

GoalResult CGoalSet::ReceiveStep(std::string& received, CGoalStream& stream) {
  return run_owned(receive_owner_, [&](CGoal& goal) { return goal.ReceiveStep(received, stream); });
}

GoalResult CGoalSet::SendStep(CGoalStream& stream) {
  return run_owned(send_owner_, [&](CGoal& goal) { return goal.SendStep(stream); });
}

GoalResult CGoalSet::quiet_step(CGoalStream& stream, bool peer_closed) {
  // No owner persists across quiet steps, so each call starts at the first goal.
  CGoal* none = nullptr;
  return run_owned(none, [&](CGoal& goal) { return goal.quiet_step(stream, peer_closed); });
}

GoalResult CGoalSet::DeviceStatusStep() {
  GoalResult answer = GoalResult::Idle;
  for (auto it = goals_.begin(); it != goals_.end();) {
    const GoalResult result = (*it)->DeviceStatusStep();
    // Unlike the other steps, every goal is told, and the first Failed returns at once.
    if (result == GoalResult::Failed) return result;
    if (result == GoalResult::Done) {
      if (receive_owner_ == it->get()) receive_owner_ = nullptr;
      if (send_owner_ == it->get()) send_owner_ = nullptr;
      it = goals_.erase(it);
      answer = goals_.empty() ? GoalResult::Done : GoalResult::Progress;
      // A finished goal also gives up any direction it owned; the loop goes on with the next goal.
      continue;
    }
    answer = result;
    ++it;
  }
  return answer;
}

}  // namespace jobwarden
