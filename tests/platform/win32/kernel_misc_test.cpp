#include "platform/win32/builtin_modules.h"
#include "platform/win32/win32_testhooks.h"
#include "platform/win32/windows.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(VirtualClock, ReplacesTimeAndSleepTakesNoRealTime) {
  // The millisecond count starts 16 short of 2^32 so that the sleep carries it over the top. The
  // counter starts at 100 and runs at 1000000 counts a second.
  win32test::UseVirtualClock({0xFFFFFFF0u, 100, 1000000, true});
  auto before = std::chrono::steady_clock::now();
  Sleep(60000);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  // The unsigned sum wraps: 60000 - 16 leaves 59984.
  EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u + 60000u);  // wrapped
  LARGE_INTEGER c, f;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_EQ(f.QuadPart, 1000000);
  ASSERT_TRUE(QueryPerformanceCounter(&c));
  // A million counts a second is 1000 for each millisecond, so the sleep adds 60000000 to the
  // starting 100.
  EXPECT_EQ(c.QuadPart, 100 + 60000LL * 1000);
  // Stands for a machine without a performance counter, where the frequency query itself reports
  // failure.
  win32test::Clock().hasCounter = false;
  EXPECT_FALSE(QueryPerformanceFrequency(&f));
  // Back on the real clock the query works again, although the virtual one had no counter, and
  // reports a count in nanoseconds.
  win32test::ReleaseVirtualClock();
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_EQ(f.QuadPart, 1000000000);
}

TEST(SystemTime, RoundTripsThroughFileTimeAndRefusesBadDates) {
  // The third value, the day of the week, is given as 0 although the date is a Tuesday. It is
  // ignored on the way in and worked out from the date on the way back.
  SYSTEMTIME st{2026, 12, 0, 15, 20, 41, 38, 123};
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  SYSTEMTIME back;
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  EXPECT_EQ(back.wYear, 2026);
  EXPECT_EQ(back.wMonth, 12);
  EXPECT_EQ(back.wDay, 15);
  EXPECT_EQ(back.wDayOfWeek, 2);  // a Tuesday
  EXPECT_EQ(back.wHour, 20);
  EXPECT_EQ(back.wMinute, 41);
  EXPECT_EQ(back.wSecond, 38);
  EXPECT_EQ(back.wMilliseconds, 123);

  // A count of zero is the start of the scale, 1 January 1601.
  FILETIME epoch{0, 0};
  ASSERT_TRUE(FileTimeToSystemTime(&epoch, &back));
  EXPECT_EQ(back.wYear, 1601);
  EXPECT_EQ(back.wMonth, 1);
  EXPECT_EQ(back.wDay, 1);

  // One fault in each: 29 February in a common year, month 13, a year before the scale starts, and
  // hour 24.
  SYSTEMTIME bad[] = {{2025, 2, 0, 29, 0, 0, 0, 0},
                      {2026, 13, 0, 1, 0, 0, 0, 0},
                      {1600, 1, 0, 1, 0, 0, 0, 0},
                      {2026, 1, 0, 1, 24, 0, 0, 0}};
  for (const auto& b : bad) EXPECT_FALSE(SystemTimeToFileTime(&b, &ft)) << b.wYear << "-" << b.wMonth;
  SYSTEMTIME leap{2024, 2, 0, 29, 0, 0, 0, 0};
  EXPECT_TRUE(SystemTimeToFileTime(&leap, &ft));
}

// Exact counts of 100 ns since 1601 for dates around leap days and the ends
// of the range; a count of 2^63 or more has no date.
TEST(SystemTime, FileTimeCountsAreExactAcrossLeapYearsAndTheRange) {
  // The counts can be checked by hand. From 1601 to 1 March 1900 there are 299 years of 365 days,
  // 72 leap days (1700 and 1800 have none) and 59 days of January and February, 109266 days in
  // all; times 864000000000 units a day that is 94405824000000000.
  const struct {
    SYSTEMTIME date;
    unsigned long long ticks;
  } cases[] = {
      {{1601, 1, 1, 1, 0, 0, 0, 0}, 0ull},
      {{1900, 3, 4, 1, 0, 0, 0, 0}, 94405824000000000ull},  // 1900 has no 29 February
      {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
      {{2000, 3, 3, 1, 23, 59, 59, 999}, 125964287999990000ull},
      {{2004, 2, 0, 29, 12, 0, 0, 0}, 127225296000000000ull},
      {{30827, 12, 0, 31, 23, 59, 59, 999}, 0x7FFF35F4F06C58F0ull},
  };
  for (const auto& c : cases) {
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&c.date, &ft)) << c.date.wYear;
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    EXPECT_EQ((static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, c.ticks) << c.date.wYear;
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, c.date.wYear);
    EXPECT_EQ(back.wMonth, c.date.wMonth);
    EXPECT_EQ(back.wDay, c.date.wDay);
    EXPECT_EQ(back.wMilliseconds, c.date.wMilliseconds);
  }
  // The low half comes first in FILETIME, so these are 2^63 - 1 and 2^63, the last count with a
  // date and the first without.
  const FILETIME top{0xFFFFFFFFu, 0x7FFFFFFFu}, past{0, 0x80000000u};
  SYSTEMTIME st;
  ASSERT_TRUE(FileTimeToSystemTime(&top, &st));
  EXPECT_EQ(st.wYear, 30828);
  // 2^63 - 1 ends in the digits 4775807, which is 477.5807 ms in units of 100 ns; the part below a
  // millisecond is dropped.
  EXPECT_EQ(st.wMilliseconds, 477);
  EXPECT_FALSE(FileTimeToSystemTime(&past, &st));
}

// A mutex name is held through a lock file in XDG_RUNTIME_DIR. Pointing that at a private folder
// keeps the tests clear of names that a running program may hold.
class NamedMutexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("cm_mutex_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(NamedMutexTest, SecondOpenSeesTheNameTakenUntilTheFirstCloses) {
  HANDLE first = CreateMutexA(nullptr, TRUE, "KNP.ZevaTennis.App.Instantiated");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(fs::exists(dir_ / "KNP.ZevaTennis.App.Instantiated.lock"));

  // A taken name still gives a valid handle; the last error is the one sign that somebody else was
  // first.
  HANDLE second = CreateMutexA(nullptr, TRUE, "KNP.ZevaTennis.App.Instantiated");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Asking for initial ownership with TRUE had no effect, since the mutex existed already, so
  // there is nothing to release.
  EXPECT_FALSE(ReleaseMutex(second));  // never owned
  EXPECT_TRUE(CloseHandle(second));

  EXPECT_TRUE(ReleaseMutex(first));
  EXPECT_TRUE(CloseHandle(first));
  // The two earlier handles are closed, so the name counts as new again.
  HANDLE third = CreateMutexA(nullptr, FALSE, "KNP.ZevaTennis.App.Instantiated");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(third);
}

// The lock folder is made when it is missing; when the lock file cannot be
// made (the folder is a file, a folder stands where the lock file goes) there
// is no handle, so that a caller cannot take the name for its own.
TEST_F(NamedMutexTest, AMissingLockFolderIsMadeAndAnUnusableOneGivesNoHandle) {
  // Three levels are missing, so making just the last one would not be enough.
  const fs::path missing = dir_ / "run" / "user" / "1000";
  ::setenv("XDG_RUNTIME_DIR", missing.c_str(), 1);
  HANDLE h = CreateMutexA(nullptr, TRUE, "KNP.ZevaTennis.App.Instantiated");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(fs::exists(missing / "KNP.ZevaTennis.App.Instantiated.lock"));
  CloseHandle(h);

  std::ofstream(dir_ / "plain") << "x";
  // A folder carrying the lock file's own name, so that a file of that name cannot be created.
  fs::create_directories(dir_ / "taken" / "KNP.ZevaTennis.App.Instantiated.lock");
  for (const fs::path& folder : {dir_ / "plain", dir_ / "plain" / "below", dir_ / "taken"}) {
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    EXPECT_EQ(CreateMutexA(nullptr, TRUE, "KNP.ZevaTennis.App.Instantiated"), nullptr) << folder;
    // The three failures may have different codes. What counts is that none is ERROR_SUCCESS,
    // which a caller would read as a free name.
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << folder;
  }
  ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
}

TEST_F(NamedMutexTest, NamesCannotLeaveTheLockFolder) {
  HANDLE h = CreateMutexA(nullptr, FALSE, "../../escape/name");
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(fs::exists(dir_.parent_path() / "escape"));
  int files = 0;
  for (auto& e : fs::directory_iterator(dir_)) {
    (void)e;
    ++files;
  }
  // The single entry shows that the lock was made directly in this folder; which name the slashes
  // turned into is left open.
  EXPECT_EQ(files, 1);
  CloseHandle(h);
}

TEST(BuiltinModules, UnknownModulesAreNotFound) {
  EXPECT_EQ(LoadLibraryA("d3d9.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(nullptr, "DirectInputCreateEx"), nullptr);
  // A handle that LoadLibraryA did not hand out must be refused.
  EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(0x1234)));
  // Every entry of the table loads by any spelling of its name and exports its function.
  for (const auto& e : platform::BuiltinExports()) {
    std::string upper = std::string(e.module) + ".DLL";
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    HMODULE m = LoadLibraryA(upper.c_str());
    ASSERT_NE(m, nullptr) << e.module;
    // The address must be the very one in the table, not a wrapper around it.
    EXPECT_EQ(GetProcAddress(m, e.name), e.function);
    EXPECT_EQ(GetProcAddress(m, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(m));
  }
}

TEST(ModuleFileName, IsTheExecutableAndTruncatesLikeWindows) {
  char buf[4096];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  ASSERT_GT(n, 0u);
  // The returned length leaves out the terminating zero, so it can be used as the string's length.
  // The link in /proc gives the running program's real path.
  EXPECT_EQ(std::string(buf, n), fs::read_symlink("/proc/self/exe").string());
  char small[4];
  // A result equal to the buffer size is the sign of truncation: the buffer holds three characters
  // and the zero, yet 4 is returned.
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 4u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(small[3], '\0');
}

TEST(MessageBox, HookRecordsAndHeadlessRunsWriteOneLineWithTheDefaultButton) {
  std::string seen;
  // The hook is given the text before the caption, and its return value becomes the answer of
  // MessageBoxA.
  win32test::SetMessageBoxHook([&](const std::string& t, const std::string& c, UINT type) {
    seen = c + "|" + t + "|" + std::to_string(type);
    return IDNO;
  });
  EXPECT_EQ(MessageBoxA(nullptr, "Really?", "Quit", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(seen, "Quit|Really?|" + std::to_string(MB_YESNO | MB_ICONQUESTION));
  // An empty hook removes this one, so that the calls below reach the path for runs without a
  // display.
  win32test::SetMessageBoxHook({});

  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);  // no display: the box becomes a line on stderr
  // The answer is the default button's. MB_DEFBUTTON2 on a Yes/No box picks No; MB_DEFBUTTON4
  // points past the two buttons of Retry/Cancel, and the first one is used instead.
  struct Case {
    UINT type;
    int answer;
  } cases[] = {
      {MB_OK, IDOK}, {MB_YESNO | MB_DEFBUTTON2, IDNO}, {MB_OKCANCEL, IDOK}, {MB_RETRYCANCEL | MB_DEFBUTTON4, IDRETRY}};
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "Cannot Create Window", "Fatal", c.type), c.answer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Fatal: Cannot Create Window\n");
  }
}

TEST(DebugOutput, GoesToTheHookAndToStderrOnlyUnderCmDebug) {
  std::string seen;
  win32test::SetDebugOutputHook([&](const std::string& t) { seen += t; });
  ::unsetenv("CM_DEBUG");
  testing::internal::CaptureStderr();
  OutputDebugStringA("quiet\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ::setenv("CM_DEBUG", "1", 1);
  // The variable changes between two calls in one process, so it has to be looked up again and not
  // remembered from the first call.
  testing::internal::CaptureStderr();
  OutputDebugStringA("loud\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "loud\n");
  ::unsetenv("CM_DEBUG");
  // The hook refers to the local string, so it must be gone before that string is.
  win32test::SetDebugOutputHook({});
  EXPECT_EQ(seen, "quiet\nloud\n");
}

}  // namespace
