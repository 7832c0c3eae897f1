#pragma once
// Singleton: one process-wide instance of T, made on first use and destroyed at exit.
//   class Registry : public Singleton<Registry> { friend class Singleton<Registry>; ... };
//   Registry::GetInstance().Add(...);
// First use from several threads at once is safe (the language makes local statics so).

namespace Zolva {

template <typename T>
class Singleton {
public:
  static T& GetInstance() {
    static T instance;
    return instance;
  }

  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;

protected:
  Singleton() = default;
  ~Singleton() = default;
};

} // namespace Zolva
