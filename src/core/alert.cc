/*
 * Formats the two alert lines, keeps a per-thread stack of routine names that each CallChain
 * pushes when built and pops when destroyed, so chains must nest like scopes, and holds one
 * process-wide interrupt flag that signal handlers set and ThrowIfInterrupted turns into a
 * RunAborted with exit code 130.
 */
#include "core/alert.h"

#include <atomic>
#include <cstdio>

namespace folio {

std::string AlertLine1(const AlertInfo& info) {
  // Two blanks separate the code from the description.
  return "Error " + info.component + "/" + std::to_string(info.code) + "  " + info.description + ": " + info.file;
}

std::string AlertLine2(const AlertInfo& info) { return "(DOS Error " + std::to_string(info.os_code) + ")"; }

namespace {

std::vector<const char*>& Chain() {
  thread_local std::vector<const char*> chain;
  return chain;
}

// Set from signal handlers: a lock-free atomic is safe to store to there.
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

CallChain::CallChain(const char* routine) { Chain().push_back(routine); }

CallChain::~CallChain() { Chain().pop_back(); }

std::string CallChain::Report() {
  std::string out;
  const std::vector<const char*>& chain = Chain();
  // Walked from the back so the innermost routine comes first.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    out += "Called from ";
    out += *it;
    out += '\n';
  }
  return out;
}

AlertChoice StderrAlert::Ask(const AlertInfo&) { return AlertChoice::kQuit; }

bool InterruptRequested() { return g_interrupted.load(std::memory_order_relaxed); }

void RequestInterrupt() { g_interrupted.store(true, std::memory_order_relaxed); }

void ClearInterrupt() { g_interrupted.store(false, std::memory_order_relaxed); }

void ThrowIfInterrupted() {
  if (InterruptRequested()) throw RunAborted{130, ""};
}

}  // namespace folio
