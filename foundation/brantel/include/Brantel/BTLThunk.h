#pragma once

// Hands an object's method to a C interface that takes a plain function and a void* context
// (thread start routines, C library callbacks). The context carries the object; no executable
// memory is made.
//
//   class CWorker {
//   public:
//       void* Run();
//   };
//   pthread_create(&thread, nullptr, btl::BTLThunk<&CWorker::Run>::ContextFirst, &worker);
//
// ContextFirst(context, args...) and ContextLast(args..., context) call
// (object->*Method)(args...) with the object that `context` points to and return its result.

namespace btl {

template <auto Method>
struct BTLThunk;

template <class C, class R, class... A, R (C::*Method)(A...)>
struct BTLThunk<Method> {
    static R ContextFirst(void* context, A... args) {
        return (static_cast<C*>(context)->*Method)(static_cast<A>(args)...);
    }
    static R ContextLast(A... args, void* context) {
        return (static_cast<C*>(context)->*Method)(static_cast<A>(args)...);
    }
};

template <class C, class R, class... A, R (C::*Method)(A...) const>
struct BTLThunk<Method> {
    static R ContextFirst(void* context, A... args) {
        return (static_cast<const C*>(context)->*Method)(static_cast<A>(args)...);
    }
    static R ContextLast(A... args, void* context) {
        return (static_cast<const C*>(context)->*Method)(static_cast<A>(args)...);
    }
};

}  // namespace btl
