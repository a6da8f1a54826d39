#include "dos/file_mapping.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "core/sanitizer.h"
#include "dos/temp_dir.h"

namespace folio {
namespace {

const std::size_t kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

// A file of n bytes, 'a' + (offset / page) on each page.
std::string WritePages(const std::string& path, std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>('a' + i / kPage);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_EQ(::write(fd, bytes.data(), n), static_cast<ssize_t>(n));
  ::close(fd);
  return bytes;
}

TEST(FileMappingTest, HoldsTheFileAndKeepsWritesPrivate) {
  TempDir dir;
  const std::string path = dir.path() + "/T.TXT";
  const std::string bytes = WritePages(path, 2 * kPage + 10);
  std::unique_ptr<HostFile> file;
  ASSERT_EQ(RealHostFs().Open(path, OpenMode::kRead, &file), 0);
  std::unique_ptr<MappedFile> map = file->MapPrivate(bytes.size());
  ASSERT_TRUE(map);
  EXPECT_EQ(map->size(), bytes.size());
  EXPECT_EQ(std::string(map->data(), map->size()), bytes);
  map->data()[0] = 'Z';
  // The position stands behind the mapped bytes; the file is unchanged.
  char rest[8];
  EXPECT_EQ(file->Read(rest, sizeof rest), 0);
  std::unique_ptr<HostFile> again;
  ASSERT_EQ(RealHostFs().Open(path, OpenMode::kRead, &again), 0);
  char first = 0;
  EXPECT_EQ(again->Read(&first, 1), 1);
  EXPECT_EQ(first, 'a');
  EXPECT_FALSE(map->damaged());
}

TEST(FileMappingTest, PagesCutOffTheFileReadAsZeros) {
  TempDir dir;
  const std::string path = dir.path() + "/T.TXT";
  const std::string bytes = WritePages(path, 3 * kPage);
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::unique_ptr<MappedFile> map = MapFilePrivate(fd, bytes.size());
  ASSERT_TRUE(map);
  map->data()[2 * kPage] = 'W';  // written pages are cut off too
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kPage)), 0);
  const std::string seen(map->data(), map->size());
  EXPECT_EQ(seen.substr(0, kPage), bytes.substr(0, kPage));
  EXPECT_EQ(seen.substr(kPage), std::string(2 * kPage, '\0'));
  EXPECT_TRUE(map->damaged());
  // The pages put in place of the lost ones take writes.
  map->data()[kPage] = 'x';
  EXPECT_EQ(map->data()[kPage], 'x');
  map.reset();
  ::close(fd);
}

// AddressSanitizer ends a process on a bus error with its own report.
constexpr bool kSanitizerOwnsBus = kAddressSanitizer;

bool EndedByBusError(int status) {
  if (kSanitizerOwnsBus) return WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) < 3;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS;
}

// A bus error outside our mappings, and one sent, still end the process.
TEST(FileMappingDeathTest, OtherBusErrorsStillEndTheProcess) {
  TempDir dir;
  const std::string path = dir.path() + "/T.TXT";
  WritePages(path, 2 * kPage);
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::unique_ptr<MappedFile> ours = MapFilePrivate(fd, 2 * kPage);  // puts the handler in place
  ASSERT_TRUE(ours);
  EXPECT_EXIT(
      {
        char* theirs = static_cast<char*>(::mmap(nullptr, 2 * kPage, PROT_READ, MAP_PRIVATE, fd, 0));
        if (::ftruncate(::open(path.c_str(), O_WRONLY), 0) != 0) std::_Exit(3);
        std::_Exit(theirs[kPage] == 0 ? 4 : 5);
      },
      EndedByBusError, kSanitizerOwnsBus ? "BUS" : "");
  EXPECT_EXIT(
      {
        ::raise(SIGBUS);
        std::_Exit(6);
      },
      EndedByBusError, kSanitizerOwnsBus ? "BUS" : "");
  ours.reset();
  ::close(fd);
}

}  // namespace
}  // namespace folio
