#pragma once

// The thread sanitizer models neither robust mutexes that lose their owner (a timed claim that
// finds the holder gone is not seen as taken), nor deliberate releases by the wrong thread, nor
// cancelled threads: those tests skip under it.

#include <gtest/gtest.h>

#if defined(__SANITIZE_THREAD__)
#define SKIP_UNDER_TSAN() GTEST_SKIP() << "not modelled by the thread sanitizer"
#else
#define SKIP_UNDER_TSAN() (void)0
#endif
