// The task manager and the history program run from the installation folder, the task manager
// as the printing user, who may not enter the folder they were built in: each must load the
// libspoolcore.so installed beside it, never the build folder's.
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testing/staging_folder.h"

namespace {

// What the dynamic loader resolves for `program`, without running it.
std::string loader_trace(const std::filesystem::path& program) {
  const std::string command = "LD_TRACE_LOADED_OBJECTS=1 '" + program.string() + "' 2>&1";
  std::string trace;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) trace += buffer;
    ::pclose(pipe);
  }
  return trace;
}

TEST(InstalledPrograms, LoadTheLibraryInstalledBesideThem) {
  const platform::testing::StagingFolder install("pellanor-installed");
  const std::filesystem::path library = install.stage(SPOOLCORE_LIBRARY);
  for (const char* program : {JOBWARDEN_PROGRAM, HISTORY_PROGRAM}) {
    const std::string trace = loader_trace(install.stage(program));
    EXPECT_NE(trace.find("libspoolcore.so => " + library.string() + " "), std::string::npos) << program << ":\n"
                                                                                             << trace;
  }
}

}  // namespace
