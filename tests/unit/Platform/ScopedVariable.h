#pragma once
// Sets (or, with null, removes) an environment variable for one test and puts the old value
// back afterwards. POSIX only: the Windows tests change their environment through the engine.
#include <cstdlib>
#include <string>

namespace ZolvaTest {

class ScopedVariable {
public:
  ScopedVariable(const char* name, const char* value) : mName(name) {
    const char* old = getenv(name);
    mHad = old != nullptr;
    if (mHad) mOld = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedVariable() { mHad ? setenv(mName.c_str(), mOld.c_str(), 1) : unsetenv(mName.c_str()); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
  std::string mName, mOld;
  bool mHad = false;
};

} // namespace ZolvaTest
