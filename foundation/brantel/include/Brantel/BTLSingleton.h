#pragma once

// Process-wide objects, created on first use and torn down in the reverse order of their
// creation when the process exits (or when the module that created them is unloaded), unless
// DestroyInstance ran first.
//
//   class CConfig : public btl::BTLSingleton<CConfig> {
//       friend class btl::BTLSingleton<CConfig>;  // Instance() uses the default constructor
//       CConfig();
//   };
//   CConfig::Instance()->Load();
//
// Instance() returns the instance, creating it with T's default constructor when there is
// none; an exception from the constructor passes to the caller and nothing is stored.
// DestroyInstance() empties the storage first, then deletes the instance (nothing when empty);
// the next Instance() creates a new one. BTLSingleton and BTLSingletonClientStorage take no
// lock: the first Instance() and DestroyInstance() of each belong to one thread at a time
// (start-up and shutdown); BTLSerialSingleton serialises them for singletons that several
// threads may create.

#include <cstdlib>
#include <memory>

#include "Brantel/BTLCriticalSection.h"
#include "Brantel/BTLNonCopyable.h"

namespace btl {
namespace detail {

// On the first creation of a singleton, arranges for its `teardown` to run at exit (or when the
// module is unloaded). Registered after the constructor has run, so the teardown comes before
// those of the singletons that the constructor itself used.
inline void RegisterTeardownOnce(bool& registered, void (*teardown)()) {
    if (!registered) {
        registered = true;
        std::atexit(teardown);
    }
}

}  // namespace detail

// The plain singleton: the instance lives in the template's static s_spInst, one per process.
template <class T>
class BTLSingleton : private BTLNonCopyable {
public:
    static T* Instance() {
        if (!s_spInst) {
            std::unique_ptr<T> created(new T);
            s_spInst = std::move(created);
            detail::RegisterTeardownOnce(s_teardownRegistered, &T::DestroyInstance);
        }
        return s_spInst.get();
    }
    static void DestroyInstance() {
        std::unique_ptr<T> old(std::move(s_spInst));  // the storage is empty before T's destructor
    }

    virtual ~BTLSingleton() = default;

protected:
    BTLSingleton() = default;

private:
    static inline std::unique_ptr<T> s_spInst;
    static inline bool s_teardownRegistered = false;
};

// The serialised singleton: Instance and DestroyInstance run inside T's static
// BTLCriticalSection s_csSerialSingleton, which T declares:
//
//   class CHelper : public btl::BTLSerialSingleton<CHelper> {
//       friend class btl::BTLSingleton<CHelper>;
//       CHelper();
//   public:
//       static btl::BTLCriticalSection s_csSerialSingleton;
//   };
template <class T, class B = BTLSingleton<T>>
class BTLSerialSingleton : public B {
public:
    static T* Instance() {
        BTLCriticalSectionLock lock(T::s_csSerialSingleton);
        return B::Instance();
    }
    static void DestroyInstance() {
        BTLCriticalSectionLock lock(T::s_csSerialSingleton);
        B::DestroyInstance();
    }

    ~BTLSerialSingleton() override = default;

protected:
    BTLSerialSingleton() = default;
};

// The singleton whose storage T itself defines, in the module that owns T:
//
//   class CManager : public btl::BTLSingletonClientStorage<CManager> {
//       friend class btl::BTLSingletonClientStorage<CManager>;
//       CManager();
//   public:
//       static Storage s_spInst;  // defined in CManager's .cpp
//   };
template <class T>
class BTLSingletonClientStorage : private BTLNonCopyable {
public:
    using Storage = std::unique_ptr<T>;

    static T* Instance() {
        if (!T::s_spInst) {
            std::unique_ptr<T> created(new T);
            T::s_spInst = std::move(created);
            detail::RegisterTeardownOnce(s_teardownRegistered, &T::DestroyInstance);
        }
        return T::s_spInst.get();
    }
    static void DestroyInstance() { std::unique_ptr<T> old(std::move(T::s_spInst)); }

    virtual ~BTLSingletonClientStorage() = default;

protected:
    BTLSingletonClientStorage() = default;

private:
    static inline bool s_teardownRegistered = false;
};

}  // namespace btl
