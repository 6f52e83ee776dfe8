#pragma once
// The limits of a project, one definition for the task file and the runtime:
// five tasks, five programs in a task, and so at most 25 program instances.

#include <cstdint>

namespace plc {

inline constexpr uint32_t kMaxTasks = 5;
inline constexpr uint32_t kMaxProgramsPerTask = 5;
inline constexpr uint32_t kMaxProgramInstances = kMaxTasks * kMaxProgramsPerTask;

}  // namespace plc
