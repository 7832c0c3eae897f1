#pragma once
// Runs the zpack program as a user would: its own process, arguments passed as they are (no
// shell), standard output and error gathered into one text.
#include <filesystem>
#include <string>
#include <vector>

namespace Zolva::Test {

struct ZpackResult {
  int status = -1; // the exit status; 128 + n when signal n ended it
  std::string output; // standard output and standard error
};

class ZpackRunner {
public:
  // The program: in ZOLVA_TEST_TOOLS when set, else beside the test program.
  static std::filesystem::path Program();

  // Runs zpack with the arguments; `input` (when not empty) becomes its standard input.
  static ZpackResult Run(const std::vector<std::string>& arguments, const std::filesystem::path& input = {});

#ifndef _WIN32
  // Starts zpack and returns its process id (output into `outputFile`); Finish waits for it.
  static int Start(const std::vector<std::string>& arguments, const std::filesystem::path& outputFile,
                   const std::filesystem::path& input = {});
  static ZpackResult Finish(int pid, const std::filesystem::path& outputFile);
#endif
};

} // namespace Zolva::Test
