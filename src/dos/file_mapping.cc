#include "dos/file_mapping.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace folio {
namespace {

// The address ranges of the live mappings. A page of a mapped file that was
// cut off behind the file's new end raises SIGBUS when it is touched; inside
// one of these ranges the handler puts a page of zeros in its place and the
// touch is repeated. This is the one handler that does more than set a flag:
// a fault cannot be put off to the main loop.
struct GuardedRange {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<bool> damaged{false};
};
constexpr int kMaxRanges = 16;
GuardedRange g_ranges[kMaxRanges];
struct sigaction g_previous;  // the SIGBUS disposition before ours

std::size_t PageSize() {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

void OnBusError(int sig, siginfo_t* info, void* context) {
  if (info != nullptr && info->si_code > 0) {  // raised by a fault, not sent
    const auto addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardedRange& r : g_ranges) {
      const std::uintptr_t begin = r.begin.load(std::memory_order_acquire);
      if (begin == 0 || addr < begin || addr >= r.end.load(std::memory_order_acquire)) continue;
      void* page = reinterpret_cast<void*>(addr & ~(static_cast<std::uintptr_t>(PageSize()) - 1));
      if (::mmap(page, PageSize(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
          MAP_FAILED) {
        r.damaged.store(true, std::memory_order_relaxed);
        return;
      }
      break;
    }
  }
  // Not one of ours: the disposition from before takes it. A fault repeats
  // when the handler returns; a sent signal is sent again.
  (void)context;
  ::sigaction(SIGBUS, &g_previous, nullptr);
  if (info == nullptr || info->si_code <= 0) ::raise(sig);
}

// Puts the handler in place unless it is there already (a terminal session
// may have put its own over it since the last mapping).
void InstallGuard() {
  struct sigaction current = {};
  ::sigaction(SIGBUS, nullptr, &current);
  if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == OnBusError) return;
  struct sigaction sa = {};
  sa.sa_sigaction = OnBusError;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  g_previous = current;
  ::sigaction(SIGBUS, &sa, nullptr);
}

class GuardedMapping : public MappedFile {
 public:
  GuardedMapping(char* data, std::size_t size, std::size_t length, GuardedRange* range)
      : data_(data), size_(size), length_(length), range_(range) {}
  ~GuardedMapping() override {
    range_->begin.store(0, std::memory_order_release);
    range_->end.store(0, std::memory_order_release);
    ::munmap(data_, length_);
  }
  GuardedMapping(const GuardedMapping&) = delete;
  GuardedMapping& operator=(const GuardedMapping&) = delete;

  char* data() override { return data_; }
  std::size_t size() const override { return size_; }
  bool damaged() const override { return range_->damaged.load(std::memory_order_relaxed); }

 private:
  char* data_;
  std::size_t size_;
  std::size_t length_;  // whole pages
  GuardedRange* range_;
};

}  // namespace

std::unique_ptr<MappedFile> MapFilePrivate(int fd, std::size_t n) {
  if (n == 0) return nullptr;
  GuardedRange* range = nullptr;
  for (GuardedRange& r : g_ranges) {
    if (r.begin.load(std::memory_order_acquire) == 0) {
      range = &r;
      break;
    }
  }
  if (range == nullptr) return nullptr;
  const std::size_t length = (n + PageSize() - 1) / PageSize() * PageSize();
  void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) return nullptr;
  InstallGuard();
  const auto begin = reinterpret_cast<std::uintptr_t>(p);
  range->damaged.store(false, std::memory_order_relaxed);
  range->end.store(begin + length, std::memory_order_release);
  range->begin.store(begin, std::memory_order_release);
  return std::make_unique<GuardedMapping>(static_cast<char*>(p), n, length, range);
}

}  // namespace folio
