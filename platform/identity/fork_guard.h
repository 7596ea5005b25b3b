#pragma once
// One fork at a time among the forks of this layer (run_as, process spawn).
//
// A fork copies every descriptor of the parent. From the moment a parent makes a child's
// report pipe until it has closed its own copy of the child's end, another thread's fork
// would give that end to its child too; the parent would then learn whether its child
// started only once that other child ends (a run_as child never execs, so close-on-exec
// does not help). Each fork holds this guard from making the pipe until the parent has
// closed the child's end.
//
// The child of a fork starts with its copy of the guard held by its only thread: a child
// that goes on without exec (run_as) releases it first thing.

#include <mutex>

namespace platform::identity {

std::mutex& fork_guard();

}  // namespace platform::identity
