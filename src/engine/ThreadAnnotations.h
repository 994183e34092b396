// Annotations for clang's thread-safety analysis (-Wthread-safety): which mutex guards which
// member, and which functions take, release or need it. Other compilers ignore them.
#pragma once

#if defined(__clang__)
#define QUILLANE_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define QUILLANE_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(name) QUILLANE_THREAD_ANNOTATION(capability(name))
#define SCOPED_CAPABILITY QUILLANE_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(mutex) QUILLANE_THREAD_ANNOTATION(guarded_by(mutex))
#define PT_GUARDED_BY(mutex) QUILLANE_THREAD_ANNOTATION(pt_guarded_by(mutex))
#define REQUIRES(...) QUILLANE_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) QUILLANE_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) QUILLANE_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) QUILLANE_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define ASSERT_CAPABILITY(mutex) QUILLANE_THREAD_ANNOTATION(assert_capability(mutex))
#define NO_THREAD_SAFETY_ANALYSIS QUILLANE_THREAD_ANNOTATION(no_thread_safety_analysis)
